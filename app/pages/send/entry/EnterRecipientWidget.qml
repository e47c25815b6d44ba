import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The recipient form: address with "Paste" (and the scanner where the platform has one), the
// contact search, the optional memo, the warning, "Send to:" and the continue button. C++ parents
// give the model its parameters (EnterRecipientModel::setParams) and callbacks; QML parents set
// the properties below (`chain` set means they are used) and the two actions.
CorvaneView {
    id: root
    modelType: "EnterRecipientModel"
    property var chain
    property var account
    property string buttonText
    property bool checkBalance: false
    property var amount
    property bool showMemo: false
    property var initialAddress
    property var initialContact
    property var initialMemo
    // (address, contact handle, memo or undefined) and ().
    property var continueAction: undefined
    property var backAction: undefined
    readonly property EnterRecipientModel form: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real contentWidth: Math.min(500, width - 32)
    implicitWidth: 390
    implicitHeight: 700

    function pushParameters() {
        if (!form)
            return;
        form.ensureControllers();
        if (chain === undefined)
            return;
        form.setParamsMap({ chain: chain, account: account, buttonText: buttonText, checkBalance: checkBalance,
                            amount: amount, showMemo: showMemo, initialAddress: initialAddress,
                            initialContact: initialContact, initialMemo: initialMemo });
    }
    onFormChanged: pushParameters()
    Component.onCompleted: pushParameters()
    onFirstFrame: if (form) form.open()
    Connections {
        target: root.form
        function onContinueRequested(address, contact, memo) {
            if (typeof root.continueAction === "function")
                root.continueAction(address, contact, memo);
        }
        function onBackRequested() { if (typeof root.backAction === "function") root.backAction(); }
        function onAddressCursorRequested(position) { addressField.cursorPosition = Math.min(position, addressField.length); }
        function onMemoCursorRequested(position) { memoField.cursorPosition = Math.min(position, memoField.length); }
    }

    component FieldBox: Rectangle {
        width: root.contentWidth
        height: 48
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }
    component PasteButton: CVButtonWidget {
        text: "Paste"
        options: CVButtonOptions {
            height: 40
            paddingLeft: 8
            paddingRight: 8
            color: "transparent"
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
        }
    }
    component Field: TextField {
        padding: 0
        verticalAlignment: TextInput.AlignVCenter
        font: CorvaneTheme.bodyMedium.font
        color: CorvaneTheme.primaryText
        placeholderText: "Enter"
        placeholderTextColor: CorvaneTheme.secondaryText
        selectionColor: CorvaneTheme.primary
        background: null
        onAccepted: root.form.continueAction()
    }

    WrapWithModel {
        id: header
        width: root.width
        model: root.form ? root.form.topBarModel : null
        TopBarWidget {
            objectName: "recipientTopBar"
            title: "Enter recipient"
            leftIcon: 0xF053
            leftAction: function () { return root.form.back(); }
            rightAction: function () {}
        }
    }

    Column {
        id: upper
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.contentWidth
        spacing: 12

        CVText {
            objectName: "recipientIntro"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.windowWidth < 991 ? "Introduce the recepient’s address below or scan a QR code."
                                         : "Introduce the recepient’s address below."
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        CVText {
            text: "Address"
            style: CorvaneTheme.titleSmall
        }
        FieldBox {
            Field {
                id: addressField
                objectName: "addressField"
                // The whole box takes a press; the text stops short of the buttons drawn over it.
                anchors.fill: parent
                leftPadding: 12
                rightPadding: addressTools.width + 12
                text: root.form && root.form.addressTFTextController ? root.form.addressTFTextController.text : ""
                onTextEdited: root.form.addressEdited(text)
                onActiveFocusChanged: if (root.form && root.form.addressFocusNode) root.form.addressFocusNode.hasFocus = activeFocus
            }
            Row {
                id: addressTools
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                PasteButton {
                    id: addressPaste
                    objectName: "addressPaste"
                    anchors.verticalCenter: parent.verticalCenter
                    action: function () { return root.form.pasteAddress(); }
                }
                CorvaneIconButton {
                    id: scanButton
                    objectName: "scanButton"
                    visible: root.form ? root.form.showScan : false
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xF206
                    iconSize: 20
                    buttonSize: 40
                    iconColor: CorvaneTheme.primary
                    action: function () { return root.form.scan(); }
                }
            }
        }
        CVButtonWidget {
            objectName: "searchContacts"
            visible: root.form ? root.form.showContactSearch : false
            text: "Search in my contacts"
            iconGlyph: 0xF233
            iconSize: 18
            action: function () { return root.form.searchContacts(CVUtil.isWide(root.windowWidth)); }
            options: CVButtonOptions {
                height: 36
                color: "transparent"
                iconPadding: 4
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
            }
        }
    }

    Column {
        id: lower
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.contentWidth
        spacing: 12

        Column {
            visible: root.form ? root.form.showMemo : false
            width: parent.width
            spacing: 12
            CVText {
                text: "Memo (optional)"
                style: CorvaneTheme.titleSmall
            }
            FieldBox {
                Field {
                    id: memoField
                    objectName: "memoField"
                    anchors.fill: parent
                    leftPadding: 12
                    rightPadding: memoPaste.width + 16
                    text: root.form && root.form.memoTFTextController ? root.form.memoTFTextController.text : ""
                    onTextEdited: root.form.memoEdited(text)
                    onActiveFocusChanged: if (root.form && root.form.memoFocusNode) root.form.memoFocusNode.hasFocus = activeFocus
                }
                PasteButton {
                    id: memoPaste
                    objectName: "memoPaste"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    action: function () { return root.form.pasteMemo(); }
                }
            }
        }
        // Under the memo field the warning keeps the room of one line while there is none: the
        // column stands on the bottom, and the field would move up when it shows.
        Item {
            id: warningRoom
            // From the form, not from the wrap's visibility, which follows this item's own.
            readonly property bool warns: root.form ? root.form.warningText.length > 0 : false
            readonly property bool keepsRoom: root.form ? root.form.showMemo : false
            width: parent.width
            visible: warns || keepsRoom
            height: warns ? warningWrap.implicitHeight : recipientWarning.oneLineHeight
            WrapWithModel {
                id: warningWrap
                width: parent.width
                visible: warningRoom.warns
                model: root.form ? root.form.warningModel : null
                WarningWidget {
                    id: recipientWarning
                    objectName: "recipientWarning"
                    text: root.form ? root.form.warningText : ""
                }
            }
        }
        Row {
            objectName: "sendToRow"
            visible: root.form ? root.form.hasSelectedContact : false
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            CVText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Send to:"
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            WrapWithModel {
                anchors.verticalCenter: parent.verticalCenter
                model: root.form ? root.form.userCircleModel : null
                UserCircleWidget {
                    size: 32
                    contact: root.form ? root.form.selectedContactMap : ({})
                }
            }
            CVText {
                objectName: "sendToAlias"
                anchors.verticalCenter: parent.verticalCenter
                text: root.form ? root.form.selectedAlias : ""
                style: CorvaneTheme.titleSmall
            }
        }
        CVButtonWidget {
            objectName: "recipientContinue"
            ToastKeepOut.next: true
            width: parent.width
            text: root.form ? root.form.buttonCaption : "Continue"
            action: root.form && root.form.canContinue ? function () { return root.form.continueAction(); } : undefined
            options: CVButtonOptions {
                height: 50
                borderRadius: 12
                color: CorvaneTheme.primary
                disabledColor: CorvaneTheme.secondaryBackground
                disabledTextColor: CorvaneTheme.secondaryText
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
