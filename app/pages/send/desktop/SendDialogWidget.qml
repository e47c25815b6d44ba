import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The desktop road of one payment in one dialog, one step at a time: the asset list (440 wide),
// the form, the contact picker, the password and the confirmation (680 wide).
CorvaneView {
    id: root
    objectName: "sendDialog"
    modelType: "SendDialogModel"
    property var chain
    property var initialAmount
    property string initialAddress
    property string initialMemo
    property bool closeOnBack: false
    readonly property SendDialogModel dialog: model
    readonly property int step: dialog ? dialog.step : (chain ? 1 : 0)
    // Each step is centred anew (RouterView).
    readonly property int cvLayoutKey: step
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property real maxHeight: windowHeight * 0.9
    width: Math.min(step === 0 ? 440 : 680, windowWidth - 16)
    height: Math.min(maxHeight, content.implicitHeight)
    implicitWidth: width
    implicitHeight: height

    // The router's entry fades out when the dialog closes: its confirmation stops at once.
    readonly property bool closing: {
        for (let item = root.parent; item; item = item.parent)
            if (item.cvEntryId !== undefined)
                return item.leaving;
        return false;
    }
    onClosingChanged: if (closing && dialog) dialog.closing()

    onFirstFrame: if (dialog) dialog.open(chain, initialAmount, initialAddress, initialMemo, closeOnBack)
    Connections {
        target: root.dialog
        function onCloseRequested() { CVRouter.closeFor(root); }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
    }

    Item {
        id: content
        anchors.fill: parent
        clip: true
        implicitHeight: root.step === 0 ? Math.min(640, root.maxHeight)
                        : root.step === 1 ? form.contentHeight
                        : root.step === 3 ? (password.item ? password.item.implicitHeight : 300)
                        // The confirmation sizes itself to the space it is given.
                        : root.step === 4 ? root.maxHeight
                        : Math.min(640, root.maxHeight)

        Loader {
            anchors.fill: parent
            // The list ends above the card's rounded foot: its square foot would cut the corners.
            anchors.bottomMargin: 12
            active: root.step === 0
            sourceComponent: SelectCoinWidget {
                objectName: "sendAssetList"
                chains: root.dialog ? root.dialog.assetChoices : []
                title: "Select Asset"
                searchHint: "Search"
                selectAction: function (chain) { root.dialog.chooseAsset(chain); }
                closeAction: function () { CVRouter.closeFor(root); }
            }
        }

        SendFormWidget {
            id: form
            anchors.fill: parent
            visible: root.step === 1
            dialog: root.dialog
        }

        Loader {
            id: contacts
            anchors.fill: parent
            active: root.step === 2 && root.dialog !== null
            sourceComponent: SendContactsStep { dialog: root.dialog }
        }

        Loader {
            id: password
            width: parent.width
            active: root.step === 3 && root.dialog !== null
            // Loaded on entering the step: the password view asks for focus and reads the
            // biometric copy after its first frame.
            sourceComponent: WrapWithModel {
                width: password.width
                implicitHeight: passwordView.height
                model: root.dialog.confirmPasswordModel
                onUpdate: root.refresh()
                ConfirmPasswordWidget {
                    id: passwordView
                    objectName: "sendPassword"
                    widthFactor: 0
                    width: password.width
                    buttonText: "Continue"
                    description: "Enter your password to proceed with the transaction."
                    popOnConfirm: false
                    backCallback: function () { root.dialog.stepBackToForm(); }
                    confirmCallback: function () { return root.dialog.checkPassword(); }
                }
            }
        }

        Loader {
            id: confirm
            anchors.fill: parent
            active: root.step === 4 && root.dialog !== null
            sourceComponent: SendConfirmStep { dialog: root.dialog }
        }
    }
}
