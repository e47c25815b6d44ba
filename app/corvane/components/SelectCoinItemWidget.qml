import QtQuick
import Pelko

// The row of the lists in which coins are ticked on and off: logo, abbreviation, name and a
// check mark when ticked.
CorvaneView {
    id: root
    modelType: "SelectCoinItemModel"
    property bool isSelected: false
    property var chain
    readonly property SelectCoinItemModel row: model
    implicitWidth: 390
    implicitHeight: content.height + 20 + 1

    Row {
        id: content
        x: 16; y: 10
        width: root.width - 32
        height: Math.max(28, texts.height)
        spacing: 8

        AssetImg {
            id: logo
            width: 28; height: 28
            anchors.verticalCenter: parent.verticalCenter
            chain: root.chain
            fit: "cover"
        }
        Column {
            id: texts
            width: content.width - logo.width - 8 - (check.visible ? check.width + 8 : 0)
            anchors.verticalCenter: parent.verticalCenter
            CVText {
                objectName: "coinAbbreviation"
                text: root.row ? root.row.abbreviationText(root.chain) : ""
                style: CorvaneTheme.override(CorvaneTheme.titleSmall, { fontSize: 14 })
            }
            CVText {
                objectName: "coinName"
                text: root.row ? root.row.nameText(root.chain) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }
        }
        CVIcon {
            id: check
            objectName: "coinCheck"
            visible: root.isSelected
            glyph: 0xF00C
            size: 18
            color: CorvaneTheme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: root.width; height: 1
        color: CorvaneTheme.lineColor
    }
}
