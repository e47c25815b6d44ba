import QtQuick
import QtQuick.Controls.Basic
import Pelko

// Wallet import from a secret phrase: phrase, alias, the phrase check's line and Validate.
CVPage {
    id: page
    objectName: "importFromMnemonicPage"
    modelType: "ImportFromMnemonicModel"
    readonly property ImportFromMnemonicModel im: model
    readonly property real columnWidth: Math.min(500, width - 32)
    onFirstFrame: im.start()

    WrapWithModel {
        id: header
        y: page.im ? page.im.pageTopMargin() : 0
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        model: page.im ? page.im.topBarModel : null
        onUpdate: page.refresh()
        TopBarWidget {
            objectName: "topBar"
            width: page.columnWidth
            title: "Wallet"
            leftIcon: 0xF053
            leftAction: function () { CVRouter.safePop(); }
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: validateButton.top
        anchors.bottomMargin: 16
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: form
            width: parent.width
            spacing: 16
            CVText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Enter your Secret Phrase to add your wallet."
                style: CorvaneTheme.bodyMedium
            }
            Rectangle {
                objectName: "mnemonicField"
                width: parent.width
                height: Math.max(6 * 20 + 24, area.implicitHeight + 24)
                radius: 12
                color: CorvaneTheme.secondaryBackground
                border.width: page.im && page.im.mnemonicError.length > 0 ? 1 : 0
                border.color: CorvaneTheme.error
                TextArea {
                    id: area
                    objectName: "mnemonicInput"
                    // The whole box takes a press.
                    anchors.fill: parent
                    topPadding: 12
                    bottomPadding: 12
                    leftPadding: 16
                    rightPadding: 16
                    wrapMode: TextEdit.Wrap
                    font: CorvaneTheme.bodyMedium.font
                    color: CorvaneTheme.primaryText
                    placeholderText: "Mnemonic words"
                    placeholderTextColor: CorvaneTheme.secondaryText
                    selectionColor: CorvaneTheme.primary
                    background: null
                    text: page.im ? page.im.mnemoniccTextController.text : ""
                    onTextChanged: if (page.im && text !== page.im.mnemoniccTextController.text) page.im.mnemonicEdited(text)
                    onActiveFocusChanged: if (page.im) page.im.mnemonicFocusNode.hasFocus = activeFocus
                    Keys.onTabPressed: page.im.aliasFocusNode.requestFocus()
                }
            }
            // The reason keeps its line while there is none: the alias field never moves.
            Item {
                width: parent.width
                height: mnemonicError.implicitHeight
                CVText {
                    id: mnemonicError
                    objectName: "mnemonicError"
                    visible: text.length > 0
                    text: page.im ? page.im.mnemonicError : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText, fontSize: 12 })
                }
            }
            OnboardingField {
                objectName: "aliasField"
                width: parent.width
                controller: page.im ? page.im.walletAliasTextController : null
                focusNode: page.im ? page.im.aliasFocusNode : null
                hint: "Wallet Alias"
                onEdited: text => page.im.aliasEdited(text)
                onSubmitted: page.im.aliasSubmitted()
            }
            Row {
                objectName: "mnemonicCheckLine"
                visible: page.im ? page.im.hasCheckResult : false
                spacing: 8
                CVIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: page.im && page.im.isValidMnemonic ? 0xF058 : 0xE002
                    size: 18
                    color: page.im && page.im.isValidMnemonic ? CorvaneTheme.success : CorvaneTheme.error
                }
                CVText {
                    objectName: "mnemonicCheckText"
                    text: page.im && page.im.isValidMnemonic ? "Valid Secret Phrase" : "Invalid Secret Phrase"
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, {
                        color: page.im && page.im.isValidMnemonic ? CorvaneTheme.success : CorvaneTheme.errorText })
                }
            }
        }
    }

    CVButtonWidget {
        id: validateButton
        objectName: "validateButton"
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        text: "Validate"
        action: page.im && page.im.validateEnabled ? function () { return page.im.validate(); } : undefined
        options: CVButtonOptions {
            height: 48; width: validateButton.width; borderRadius: 24
            color: CorvaneTheme.primary
            disabledColor: CorvaneTheme.secondaryBackground
            disabledTextColor: CorvaneTheme.secondaryText
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
        }
    }
}
