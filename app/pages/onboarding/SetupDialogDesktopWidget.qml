import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The desktop set-up wizard: the new wallet's password, then a new phrase (safety notice on the
// first wallet, word pills, tips) or a phrase to import. Shown as a dialog.
CorvaneView {
    id: root
    objectName: "setupDialogDesktop"
    modelType: "SetupDialogDesktopModel"
    property bool isImport: false
    property bool afterTransactions: false
    property bool afterSwap: false
    readonly property SetupDialogDesktopModel wiz: model
    readonly property string step: wiz ? wiz.step : "CreatePassword"
    // Each step is centred anew (RouterView).
    readonly property string cvLayoutKey: step
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property real inner: width - 64
    width: Math.min(680, windowWidth - 32)
    height: Math.min(windowHeight * 0.9, content.implicitHeight + 48)
    implicitWidth: width
    implicitHeight: height
    Component.onCompleted: if (wiz) wiz.setFlags(isImport, afterTransactions, afterSwap)
    onFirstFrame: {
        wiz.setFlags(isImport, afterTransactions, afterSwap);
        wiz.opened();
        wiz.passwordFocusNode.requestFocus();
    }

    component PrimaryButton: CVButtonWidget {
        id: button
        width: root.inner
        text: "Continue"
        options: CVButtonOptions {
            height: 48; width: button.width; borderRadius: 24
            color: CorvaneTheme.primary
            disabledColor: CorvaneTheme.secondaryBackground
            disabledTextColor: CorvaneTheme.secondaryText
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
        }
    }
    component Intro: CVText {
        width: root.inner
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        style: CorvaneTheme.bodyMedium
    }
    // One line of the failed password rule: a check mark or an exclamation mark in a 16x16 circle.
    component Mark: Row {
        id: mark
        property bool met: false
        property string text
        spacing: 8
        readonly property color tone: met ? CorvaneTheme.success : CorvaneTheme.error
        Rectangle {
            width: 16
            height: 16
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: mark.tone
            anchors.verticalCenter: parent.verticalCenter
            CVIcon { anchors.centerIn: parent; glyph: mark.met ? 0xF00C : 0x21; size: 11; color: mark.tone }
        }
        CVText {
            text: mark.text
            anchors.verticalCenter: parent.verticalCenter
            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: mark.met ? CorvaneTheme.success : CorvaneTheme.errorText })
        }
    }
    component Tip: Row {
        id: tip
        property int glyph
        property string text
        width: root.inner
        spacing: 12
        CVIcon { id: tipIcon; glyph: tip.glyph; size: 22; color: CorvaneTheme.primaryText; anchors.verticalCenter: parent.verticalCenter }
        CVText {
            width: tip.width - tipIcon.width - tip.spacing
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: tip.text
            style: CorvaneTheme.bodyMedium
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
    }

    Flickable {
        id: scroll
        objectName: "wizardScroll"
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.bottomMargin: 24
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: root.width
            spacing: 20
            // The last button's rounded edge stays clear of the clip: the dialog is centred at
            // fractions of a pixel.
            bottomPadding: 4

            WrapWithModel {
                visible: root.step !== "SecretPhrase"
                x: 16
                width: root.width - 32
                model: root.wiz ? root.wiz.topBarModel : null
                onUpdate: root.refresh()
                TopBarWidget {
                    objectName: "wizardTopBar"
                    width: root.width - 32
                    windowWidth: root.width
                    title: root.wiz ? root.wiz.title : ""
                    leftIcon: 0xF053
                    leftAction: function () { root.wiz.back(); }
                }
            }

            // CreatePassword
            Column {
                objectName: "stepCreatePassword"
                visible: root.step === "CreatePassword"
                x: 32
                width: root.inner
                spacing: 16
                Intro { text: "Enter your password. Be sure to remember it to unlock your wallet." }
                OnboardingField {
                    objectName: "wizardPasswordField"
                    width: root.inner
                    controller: root.wiz ? root.wiz.passwordInputTextController : null
                    focusNode: root.wiz ? root.wiz.passwordFocusNode : null
                    hint: "Enter password"
                    obscurable: true
                    shown: root.wiz ? root.wiz.passwordInputVisibility : false
                    hasError: root.wiz ? root.wiz.passwordRuleFailed && !root.wiz.passwordFocusNode.hasFocus : false
                    onEdited: text => root.wiz.passwordEdited(text)
                    onSubmitted: root.wiz.confirmPasswordFocusNode.requestFocus()
                    onEyeToggled: root.wiz.togglePasswordVisibility()
                }
                OnboardingField {
                    objectName: "wizardConfirmField"
                    width: root.inner
                    controller: root.wiz ? root.wiz.confirmPasswordInputTextController : null
                    focusNode: root.wiz ? root.wiz.confirmPasswordFocusNode : null
                    hint: "Re-enter password"
                    obscurable: true
                    shown: root.wiz ? root.wiz.confirmPasswordInputVisibility : false
                    hasError: root.wiz ? (root.wiz.passwordsMismatch || root.wiz.passwordRuleFailed)
                                         && !root.wiz.confirmPasswordFocusNode.hasFocus : false
                    onEdited: text => root.wiz.confirmPasswordEdited(text)
                    // The send key checks whatever the state of the Continue button.
                    onSubmitted: root.wiz.passwordsBtn()
                    onEyeToggled: root.wiz.toggleConfirmPasswordVisibility()
                }
                WrapWithModel {
                    visible: root.wiz ? root.wiz.passwordsMismatch : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    model: root.wiz ? root.wiz.errorLineModel1 : null
                    onUpdate: root.refresh()
                    ErrorLineWidget {
                        objectName: "wizardPasswordError"
                        text: root.wiz ? root.wiz.mismatchText : ""
                    }
                }
                CVText {
                    objectName: "wizardPasswordRules"
                    visible: root.wiz ? !root.wiz.passwordRuleFailed : true
                    width: root.inner
                    horizontalAlignment: Text.AlignHCenter
                    text: "•  Must contain uppercase letters.\n•  Must have at least one !@#$&*. symbol.\n•  Must be greater than 8 characters."
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                }
                // The three lines as one left-aligned block, centred.
                Column {
                    objectName: "wizardPasswordMarks"
                    visible: root.wiz ? root.wiz.passwordRuleFailed : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    Mark { objectName: "markUppercase"; met: root.wiz ? root.wiz.hasUppercase : false; text: "Must contain uppercase letters." }
                    Mark { objectName: "markSymbol"; met: root.wiz ? root.wiz.hasListedSymbol : false; text: "Must have at least one !@#$&*. symbol." }
                    Mark { objectName: "markLength"; met: root.wiz ? root.wiz.isLongEnough : false; text: "Must be greater than 8 characters." }
                }
                Item { width: 1; height: 4 }
                PrimaryButton {
                    objectName: "wizardPasswordContinue"
                    action: root.wiz && root.wiz.passwordContinueEnabled ? function () { return root.wiz.passwordsBtn(); } : undefined
                }
            }

            // SecretPhrase: the safety notice, created only while it is the step (its count-down
            // starts when it is shown).
            WrapWithModel {
                objectName: "stepSecretPhrase"
                visible: root.step === "SecretPhrase"
                width: root.width
                height: visible && noticeRepeater.count > 0 ? noticeRepeater.itemAt(0).height : 0
                model: root.wiz ? root.wiz.mnemonicInfoModel : null
                onUpdate: root.refresh()
                Repeater {
                    id: noticeRepeater
                    model: root.step === "SecretPhrase" ? 1 : 0
                    delegate: MnemonicInfoWidget {
                        id: notice
                        width: root.width
                        Component.onCompleted: notice.onContinue = function () { return root.wiz.generate(); }
                    }
                }
            }

            // SecretPhrasePills
            Column {
                objectName: "stepSecretPhrasePills"
                visible: root.step === "SecretPhrasePills"
                x: 32
                width: root.inner
                spacing: 20
                Intro { text: "This phrase is the only way to recover your wallet manually. Save these words in this exact order and never share it." }
                MnemonicPills {
                    objectName: "wizardPills"
                    width: root.inner
                    spacing: 10
                    words: root.wiz ? root.wiz.mnemonicWords : []
                }
                OnboardingField {
                    objectName: "wizardNewAliasField"
                    width: 360
                    anchors.horizontalCenter: parent.horizontalCenter
                    controller: root.wiz ? root.wiz.newAliasTextController : null
                    focusNode: root.wiz ? root.wiz.newAliasFocusNode : null
                    hint: "Wallet Alias"
                    hasError: root.wiz ? root.wiz.aliasMissing && !root.wiz.newAliasFocusNode.hasFocus : false
                    onEdited: text => root.wiz.newAliasEdited(text)
                    onSubmitted: root.wiz.mnemonicPillsAction()
                }
                WrapWithModel {
                    visible: root.wiz ? root.wiz.aliasMissing : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    model: root.wiz ? root.wiz.errorLineModel2 : null
                    onUpdate: root.refresh()
                    ErrorLineWidget { objectName: "wizardAliasError"; text: "Give your wallet an alias." }
                }
                CVButtonWidget {
                    id: copyButton
                    objectName: "wizardCopyButton"
                    width: root.inner
                    text: "Copy to clipboard"
                    iconGlyph: 0xF0C5
                    showLoadingIndicator: false
                    action: function () { root.wiz.copy(); }
                    options: CVButtonOptions {
                        height: 48; width: copyButton.width; borderRadius: 24; iconPadding: 6
                        color: CorvaneTheme.secondaryBackground
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
                    }
                }
                PrimaryButton {
                    objectName: "wizardPillsContinue"
                    action: root.wiz && !root.wiz.aliasMissing ? function () { root.wiz.mnemonicPillsAction(); } : undefined
                }
            }

            // SecretPhraseTips
            Column {
                objectName: "stepSecretPhraseTips"
                visible: root.step === "SecretPhraseTips"
                x: 32
                width: root.inner
                spacing: 20
                // The same drawn capsule as the learn-more sheet, at the wizard's width.
                PhraseCapsulePicture {
                    objectName: "wizardCapsule"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 102
                    height: width * implicitHeight / implicitWidth
                }
                CVText {
                    width: root.inner
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Never share your Secret Phrase"
                    style: CorvaneTheme.titleLarge
                }
                Tip { glyph: 0xF05A; text: "PELKO will never ask for your recovery phrase." }
                Tip { glyph: 0xE897; text: "Keep your mnemonic recovery phrase stored in a safe place and never share it with anyone." }
                Tip { glyph: 0xE887; text: "Scammers can be sophisticated -- learn more about protecting yourself." }
                PrimaryButton {
                    objectName: "wizardTipsContinue"
                    // The wizard closes at once, so the button waits for nothing.
                    action: root.wiz ? function () { root.wiz.finishCreation(); } : undefined
                }
            }

            // EnterSecretPhrase
            Column {
                objectName: "stepEnterSecretPhrase"
                visible: root.step === "EnterSecretPhrase"
                x: 32
                width: root.inner
                spacing: 16
                Intro { text: "Enter your Secret Phrase to add your wallet." }
                Rectangle {
                    objectName: "wizardPhraseField"
                    width: root.inner
                    height: Math.min(6 * 20, Math.max(20, phraseArea.contentHeight)) + 28
                    radius: 12
                    color: CorvaneTheme.secondaryBackground
                    readonly property bool valid: root.wiz ? root.wiz.hasMnemonicCheckResult && root.wiz.isValidMnemonic : false
                    border.width: valid && !phraseArea.activeFocus ? 1 : 0
                    border.color: CorvaneTheme.success
                    // The text area fills the box (it takes the scroll view's size), so the whole
                    // box takes a press. The text wraps, so there is no horizontal bar; a press on
                    // the vertical bar is a press in the box too: the phrase is typed here, never
                    // into the field that had the keys before.
                    ScrollView {
                        id: phraseScroll
                        anchors.fill: parent
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                        TextArea {
                            id: phraseArea
                            objectName: "wizardPhraseInput"
                            padding: 14
                            wrapMode: TextEdit.Wrap
                            font: CorvaneTheme.bodyMedium.font
                            color: CorvaneTheme.primaryText
                            placeholderText: "Mnemonic words"
                            placeholderTextColor: CorvaneTheme.secondaryText
                            selectionColor: CorvaneTheme.primary
                            background: null
                            text: root.wiz ? root.wiz.mnemonicWordsTextController.text : ""
                            onTextChanged: if (root.wiz && text !== root.wiz.mnemonicWordsTextController.text) root.wiz.mnemonicWordsEdited(text)
                            onActiveFocusChanged: if (root.wiz) root.wiz.mnemonicWordsFocusNode.hasFocus = activeFocus
                            Keys.onTabPressed: root.wiz.importAliasFocusNode.requestFocus()
                            Connections {
                                target: root.wiz ? root.wiz.mnemonicWordsFocusNode : null
                                function onFocusRequested() { phraseArea.forceActiveFocus(); }
                                function onUnfocusRequested() { phraseArea.focus = false; }
                            }
                        }
                    }
                    Connections {
                        target: phraseScroll.ScrollBar.vertical
                        function onPressedChanged() { if (target.pressed) phraseArea.forceActiveFocus(); }
                    }
                }
                OnboardingField {
                    objectName: "wizardImportAliasField"
                    width: root.inner
                    controller: root.wiz ? root.wiz.importAliasTextController : null
                    focusNode: root.wiz ? root.wiz.importAliasFocusNode : null
                    hint: "Wallet Alias"
                    onEdited: text => root.wiz.importAliasEdited(text)
                    onSubmitted: root.wiz.enterSecretPhraseBtn()
                }
                Row {
                    objectName: "wizardPhraseCheckLine"
                    visible: root.wiz ? root.wiz.mnemonicChecked && root.wiz.hasMnemonicCheckResult : false
                    spacing: 8
                    readonly property bool valid: root.wiz ? root.wiz.isValidMnemonic : false
                    CVIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: parent.valid ? 0xF058 : 0xE002
                        size: 18
                        color: parent.valid ? CorvaneTheme.success : CorvaneTheme.error
                    }
                    CVText {
                        objectName: "wizardPhraseCheckText"
                        text: parent.valid ? "Valid Secret Phrase" : "Invalid Secret Phrase"
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, {
                            color: parent.valid ? CorvaneTheme.success : CorvaneTheme.errorText })
                    }
                }
                PrimaryButton {
                    objectName: "wizardImportContinue"
                    action: root.wiz && root.wiz.isValidMnemonic && root.wiz.isValidAlias
                            ? function () { return root.wiz.enterSecretPhraseBtn(); } : undefined
                }
            }
        }
    }
}
