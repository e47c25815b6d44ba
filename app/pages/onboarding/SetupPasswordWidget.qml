import QtQuick
import Pelko

// Create password: the password (step 1), then its repetition (step 2).
CVPage {
    id: page
    objectName: "setupPasswordPage"
    modelType: "SetupPasswordModel"
    readonly property SetupPasswordModel pw: model
    Component.onCompleted: if (pw) pw.setSetupNewWallet(routeParams.setupNewWallet !== false)
    onFirstFrame: if (pw && !pw.isConfirmStep) pw.passwordFocusNode.requestFocus()

    Column {
        id: column
        y: page.pw ? page.pw.pageTopMargin() : 0
        width: Math.min(500, page.width - 32)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        WrapWithModel {
            width: column.width
            model: page.pw ? page.pw.topBarModel : null
            onUpdate: page.refresh()
            TopBarWidget {
                objectName: "topBar"
                width: column.width
                title: "Create password"
                leftIcon: 0xF053
                leftAction: function () { page.pw.back(); }
            }
        }
        CVText {
            objectName: "setupPasswordIntro"
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.pw && page.pw.isConfirmStep
                  ? "Re-enter your password. Be sure to remember it to unlock your wallet."
                  : "Enter your password. Be sure to remember it to unlock your wallet."
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        OnboardingField {
            objectName: "passwordField"
            visible: page.pw && !page.pw.isConfirmStep
            width: column.width
            controller: page.pw ? page.pw.passwordTextController : null
            focusNode: page.pw ? page.pw.passwordFocusNode : null
            hint: "Enter Password"
            obscurable: true
            shown: page.pw ? page.pw.passwordVisibility : false
            hasError: page.pw ? page.pw.passwordInvalid : false
            onEdited: text => page.pw.passwordEdited(text)
            onSubmitted: continueButton.press()
            onEyeToggled: page.pw.togglePasswordVisibility()
        }
        OnboardingField {
            objectName: "confirmPasswordField"
            visible: page.pw && page.pw.isConfirmStep
            width: column.width
            controller: page.pw ? page.pw.confirmPasswordTextController : null
            focusNode: page.pw ? page.pw.confirmPasswordFocusNode : null
            hint: "Re-enter Password"
            obscurable: true
            shown: page.pw ? page.pw.confirmPasswordVisibility : false
            hasError: page.pw ? page.pw.passwordsMismatch : false
            onEdited: text => page.pw.confirmPasswordEdited(text)
            onSubmitted: continueButton.press()
            onEyeToggled: page.pw.toggleConfirmPasswordVisibility()
        }
        Row {
            objectName: "passwordErrorLine"
            visible: page.pw && (page.pw.isConfirmStep ? page.pw.passwordsMismatch : page.pw.passwordInvalid)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            CVIcon { glyph: 0xE000; size: 14; color: CorvaneTheme.error; anchors.verticalCenter: parent.verticalCenter }
            CVText {
                objectName: "passwordErrorText"
                // Wraps rather than running past the column on a narrow window.
                width: Math.min(implicitWidth, column.width - 20)
                wrapMode: Text.Wrap
                text: !page.pw ? "" : page.pw.isConfirmStep ? "Passwords do not match. Please try again." : page.pw.passwordError
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText, fontSize: 12 })
            }
        }
        // The list is centred as a block, its bullets one under the other; the hidden copy gives
        // its unwrapped width.
        Item {
            visible: page.pw && !page.pw.isConfirmStep
            width: column.width
            height: rules.implicitHeight
            CVText {
                id: rulesUnwrapped
                visible: false
                text: rules.text
                style: rules.style
            }
            CVText {
                id: rules
                objectName: "passwordRules"
                width: Math.min(rulesUnwrapped.implicitWidth, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                wrapMode: Text.Wrap
                text: "•  Must contain uppercase letters.\n•  Must have at least one !@#$&*. symbol.\n•  Must be greater than 8 characters."
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }
    }

    CVButtonWidget {
        id: continueButton
        objectName: "continueButton"
        width: Math.min(500, page.width - 32)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        text: "Continue"
        action: page.pw && page.pw.continueEnabled ? function () { return page.pw.submit(); } : undefined
        options: CVButtonOptions {
            height: 48; width: continueButton.width; borderRadius: 24
            color: CorvaneTheme.primary
            disabledColor: CorvaneTheme.secondaryBackground
            disabledTextColor: CorvaneTheme.secondaryText
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
        }
    }
}
