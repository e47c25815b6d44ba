import QtQuick
import Pelko

// The keystore import form: the file box, the keystore password, the alias and Validate. Its host
// hands the model down.
CorvaneView {
    id: root
    objectName: "importKeystore"
    modelType: "ImportKeystoreModel"
    readonly property ImportKeystoreModel ik: model
    readonly property real windowWidth: Window.width
    implicitWidth: 358
    implicitHeight: 400

    Column {
        id: form
        width: root.width
        spacing: 16
        CVText {
            objectName: "keystoreIntro"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Please select your Keystore File and enter your decryption password. Be sure to name your wallet."
            style: CorvaneTheme.bodyMedium
        }
        Column {
            width: parent.width
            spacing: 6
            Rectangle {
                objectName: "keystoreFileBox"
                width: parent.width
                height: 48
                radius: 12
                color: CorvaneTheme.secondaryBackground
                border.width: root.ik && root.ik.fileInvalid ? 1 : 0
                border.color: CorvaneTheme.error
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    CVIcon {
                        objectName: "keystoreUploadIcon"
                        visible: !(root.ik && root.ik.fileValid)
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xF093
                        size: 20
                        color: CorvaneTheme.secondaryText
                    }
                    CVText {
                        objectName: "keystoreFileLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 30
                        elide: Text.ElideMiddle
                        text: root.ik ? root.ik.fileLabel : "Upload keystore file"
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, {
                            color: root.ik && root.ik.hasFileName ? CorvaneTheme.primaryText : CorvaneTheme.secondaryText })
                    }
                }
                TapHandler { onTapped: root.ik.chooseFile() }
            }
            // The reason keeps its line while the file is fine: the fields below never move.
            Item {
                width: parent.width
                height: fileError.implicitHeight
                CVText {
                    id: fileError
                    objectName: "keystoreFileError"
                    visible: root.ik ? root.ik.fileInvalid : false
                    text: "Invalid keystore file"
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText, fontSize: 12 })
                }
            }
        }
        OnboardingField {
            objectName: "keystorePasswordField"
            width: parent.width
            controller: root.ik ? root.ik.keystorePasswordTextController : null
            focusNode: root.ik ? root.ik.passwordFocusNode : null
            hint: "Keystore password"
            obscurable: true
            shown: root.ik ? root.ik.passwordTextFieldVisibility : false
            onEdited: text => root.ik.passwordEdited(text)
            onSubmitted: validateButton.press()
            onEyeToggled: root.ik.togglePasswordVisibility()
        }
        OnboardingField {
            objectName: "keystoreAliasField"
            width: parent.width
            controller: root.ik ? root.ik.keystoreAliasTextController : null
            focusNode: root.ik ? root.ik.aliasFocusNode : null
            hint: "Wallet alias"
            onEdited: text => root.ik.aliasEdited(text)
        }
    }

    CVButtonWidget {
        id: validateButton
        objectName: "keystoreValidateButton"
        width: root.width
        anchors.bottom: parent.bottom
        text: "Validate"
        action: root.ik && root.ik.validateEnabled ? function () { return root.ik.validate(root.windowWidth); } : undefined
        options: CVButtonOptions {
            height: 48; width: validateButton.width; borderRadius: 24
            color: CorvaneTheme.primary
            disabledColor: CorvaneTheme.secondaryBackground
            disabledTextColor: CorvaneTheme.secondaryText
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
        }
    }
}
