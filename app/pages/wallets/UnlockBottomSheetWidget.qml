import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The lock screen of the current wallet, as a full-height sheet.
CorvaneView {
    id: root
    objectName: "unlockSheet"
    modelType: "UnlockBottomSheetModel"
    property int requestId: 0
    // Dragged down, the sheet closes as its close button does (not while it unlocks: the model
    // then makes its entry not dismissible).
    readonly property bool sheetDraggable: true
    readonly property UnlockBottomSheetModel ub: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real windowHeight: Window.height > 0 ? Window.height : 844
    width: windowWidth
    height: windowHeight
    implicitWidth: width
    implicitHeight: height
    Component.onCompleted: if (ub) ub.takeRequest(requestId)
    onFirstFrame: {
        if (!ub)
            return;
        ub.passwordFocusNode.requestFocus();
        ub.biometricStart();
    }

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
        radius: 12
    }

    Item {
        objectName: "unlockClose"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        width: 40
        height: 40
        z: 1
        Rectangle { anchors.fill: parent; radius: 20; color: CorvaneTheme.secondaryBackground }
        CVIcon { anchors.centerIn: parent; glyph: 0xF00D; size: 18; color: CorvaneTheme.primaryText }
        TapHandler { onTapped: root.ub.close() }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 64
        contentHeight: Math.max(height, column.implicitHeight + 32)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(500, root.width - 32)
            x: (root.width - width) / 2
            y: Math.max(0, (parent.height - implicitHeight) / 2 - 32)
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 100
                height: 100
                radius: 8
                clip: true
                color: CorvaneTheme.secondaryBackground
                Image {
                    anchors.fill: parent
                    anchors.margins: 14
                    source: "qrc:/Pelko/assets/images/logo.svg"
                    sourceSize: Qt.size(144, 144)
                    fillMode: Image.PreserveAspectFit
                }
            }
            CVText {
                objectName: "unlockTitle"
                width: column.width
                horizontalAlignment: Text.AlignHCenter
                text: "Welcome back!"
                style: CorvaneTheme.titleLarge
            }
            CVText {
                width: column.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Enter your password to access your wallet"
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            PasswordField {
                objectName: "unlockPasswordField"
                width: column.width
                controller: root.ub ? root.ub.passwordTextController : null
                focusNode: root.ub ? root.ub.passwordFocusNode : null
                hint: "Password"
                shown: root.ub ? root.ub.passwordVisibility : false
                errorBorder: root.ub ? root.ub.hasError : false
                onEdited: text => root.ub.passwordEdited(text)
                onSubmitted: continueButton.press()
                onEyeToggled: root.ub.togglePasswordVisibility()
            }
            // The reason keeps its line while there is none: the sheet keeps its height and the
            // field its place when a wrong password is told.
            Item {
                width: column.width
                height: unlockError.implicitHeight
                ErrorLineWidget {
                    id: unlockError
                    objectName: "unlockError"
                    visible: root.ub && root.ub.errorText.length > 0
                    width: parent.width
                    text: root.ub ? root.ub.errorText : ""
                }
            }
            Item {
                width: column.width
                height: 48
                CVSpinner {
                    objectName: "unlockBusy"
                    visible: root.ub && root.ub.isLoading
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                }
                CVButtonWidget {
                    id: continueButton
                    objectName: "unlockButton"
                    visible: !(root.ub && root.ub.isLoading)
                    width: Math.min(360, column.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.ub ? root.ub.buttonText : "Continue to "
                    action: root.ub && root.ub.canSubmit ? function () { return root.ub.submit(); } : undefined
                    options: CVButtonOptions {
                        height: 48; width: continueButton.width; borderRadius: 24
                        color: CorvaneTheme.primary
                        disabledColor: CorvaneTheme.secondaryBackground
                        disabledTextColor: CorvaneTheme.secondaryText
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                    }
                }
            }
        }
    }
}
