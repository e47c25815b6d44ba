import QtQuick
import Pelko

// The recovery phrase as numbered pills, masked until revealed, with a copy button.
CorvaneView {
    id: root
    objectName: "mnemonicSheet"
    modelType: "MnemonicBottomSheetModel"
    property int requestId: 0
    // Dragged down, the sheet closes as its close button does.
    readonly property bool sheetDraggable: true
    readonly property MnemonicBottomSheetModel ms: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property bool wide: CVUtil.isWide(windowWidth)
    width: wide ? windowWidth * 0.45 : windowWidth
    height: column.implicitHeight + 48
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: if (ms) ms.takeWords(requestId)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
        // Square bottom corners on phones.
        Rectangle {
            visible: !root.wide
            anchors.bottom: parent.bottom
            width: parent.width
            height: 12
            color: parent.color
        }
    }

    Column {
        id: column
        x: 24
        y: 16
        width: root.width - 48
        spacing: 16

        Item {
            width: column.width
            height: 40
            CVText {
                anchors.centerIn: parent
                text: "Mnemonic"
                style: CorvaneTheme.override(CorvaneTheme.titleLarge, { fontSize: root.wide ? 18 : 12 })
            }
            Item {
                objectName: "mnemonicClose"
                anchors.right: parent.right
                width: 40
                height: 40
                Rectangle { anchors.fill: parent; radius: 20; color: CorvaneTheme.secondaryBackground }
                CVIcon { anchors.centerIn: parent; glyph: 0xF00D; size: 18; color: CorvaneTheme.primaryText }
                TapHandler { onTapped: CVRouter.closeFor(root) }
            }
        }

        Item {
            width: column.width
            height: 36
            Row {
                id: reveal
                objectName: root.wide ? "hoverReveal" : "tapReveal"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                CVIcon { glyph: 0xE8F4; size: 18; color: CorvaneTheme.primary; anchors.verticalCenter: parent.verticalCenter }
                CVText {
                    objectName: "revealText"
                    text: root.wide ? "Hover to view" : "Tap to show 3s"
                    style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.primary })
                    anchors.verticalCenter: parent.verticalCenter
                }
                HoverHandler {
                    enabled: root.wide
                    onHoveredChanged: root.ms.hoverReveal(hovered)
                }
                TapHandler {
                    enabled: !root.wide
                    onTapped: root.ms.tapReveal()
                }
            }
        }

        // As high in both forms (see wordsHeight), so revealing never resizes the sheet.
        Item {
            width: column.width
            height: Math.max(pills.height, root.ms ? (root.ms.revision, root.ms.wordsHeight(width, wordFont.font)) : 0)
            CVText { id: wordFont; visible: false; style: CorvaneTheme.labelLarge }
            Flow {
                id: pills
                objectName: "mnemonicWords"
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.ms ? root.ms.wordCount : 0
                    delegate: Rectangle {
                        required property int index
                        objectName: "mnemonicWord" + (index + 1)
                        readonly property string word: root.ms ? (root.ms.revision, root.ms.wordText(index)) : ""
                        width: pill.implicitWidth + 24
                        height: 36
                        radius: 12
                        color: CorvaneTheme.secondaryBackground
                        Row {
                            id: pill
                            anchors.centerIn: parent
                            CVText {
                                text: (index + 1) + " "
                                style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.secondaryText })
                            }
                            CVText {
                                objectName: "wordText"
                                text: parent.parent.word
                                style: CorvaneTheme.labelLarge
                            }
                        }
                    }
                }
            }
        }

        CVButtonWidget {
            id: copyButton
            objectName: "copyMnemonic"
            width: column.width
            text: "Copy to clipboard"
            iconGlyph: 0xF0C5
            action: function () { root.ms.copy(); }
            options: CVButtonOptions {
                height: 48; width: copyButton.width; borderRadius: 24
                color: CorvaneTheme.primary
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
