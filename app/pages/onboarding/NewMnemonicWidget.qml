import QtQuick
import Pelko

// Secret phrase: the new phrase as numbered pills, copy, alias and Continue.
CVPage {
    id: page
    objectName: "newMnemonicPage"
    modelType: "NewMnemonicModel"
    readonly property NewMnemonicModel nm: model
    readonly property real columnWidth: Math.min(500, width - 32)
    onFirstFrame: nm.start()

    WrapWithModel {
        id: header
        y: page.nm ? page.nm.pageTopMargin() : 0
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        model: page.nm ? page.nm.topBarModel : null
        onUpdate: page.refresh()
        TopBarWidget {
            objectName: "topBar"
            width: page.columnWidth
            title: "Secret phrase"
            leftIcon: 0xF053
            leftAction: function () { CVRouter.safePop(); }
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.bottomMargin: 16
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: body
            width: parent.width
            spacing: 20
            CVText {
                objectName: "phraseIntro"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                linkColor: CorvaneTheme.primaryText
                text: "This phrase is the only way to recover your wallet manually. Save these words in this exact order and never share it. "
                      + "<a href=\"learn\"><u><b>Learn more</b></u></a>"
                style: CorvaneTheme.bodyMedium
                onLinkActivated: page.nm.learnMore()
                HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
            MnemonicPills {
                objectName: "phrasePills"
                width: parent.width
                words: page.nm ? page.nm.words : []
            }
        }
    }

    Column {
        id: footer
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        spacing: 12
        OnboardingField {
            objectName: "aliasField"
            width: parent.width
            controller: page.nm ? page.nm.aliasTextController : null
            focusNode: page.nm ? page.nm.aliasFocusNode : null
            hint: "Wallet alias"
            hasError: page.nm ? page.nm.aliasError.length > 0 : false
            onEdited: text => page.nm.aliasEdited(text)
            onSubmitted: page.nm.aliasSubmitted()
        }
        // The reason keeps its line while there is none: the footer stands on the bottom, and the
        // alias field would move up when it shows.
        Item {
            width: parent.width
            height: aliasError.implicitHeight
            CVText {
                id: aliasError
                objectName: "aliasError"
                visible: text.length > 0
                text: page.nm ? page.nm.aliasError : ""
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText, fontSize: 12 })
            }
        }
        CVButtonWidget {
            id: copyButton
            objectName: "copyButton"
            width: parent.width
            text: "Copy to clipboard"
            iconGlyph: 0xF0C5
            action: function () { page.nm.copyToClipboard(); }
            showLoadingIndicator: false
            options: CVButtonOptions {
                height: 48; width: copyButton.width; borderRadius: 24; iconPadding: 6
                color: CorvaneTheme.secondaryBackground
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
            }
        }
        CVButtonWidget {
            id: continueButton
            objectName: "continueButton"
            width: parent.width
            text: "Continue"
            action: function () { return page.nm.continueAction(); }
            options: CVButtonOptions {
                height: 48; width: continueButton.width; borderRadius: 24
                color: CorvaneTheme.primary
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
