import QtQuick
import Pelko

// The coin picker's row: logo, abbreviation and name, and with an account the balance and value.
CorvaneView {
    id: root
    modelType: "CoinItemModel"
    property var chain
    property var account
    readonly property CoinItemModel row: model
    readonly property bool showsBalance: row ? row.hasAccount(account) : false
    implicitWidth: 390
    implicitHeight: content.height + 20 + 1

    Item {
        id: content
        x: 16; y: 10
        width: root.width - 32
        height: Math.max(28, texts.height)

        AssetImg {
            id: logo
            objectName: "coinLogo"
            width: 28; height: 28
            anchors.verticalCenter: parent.verticalCenter
            chain: root.chain
            fit: "cover"
        }
        Column {
            id: texts
            anchors.left: logo.right
            anchors.leftMargin: 5
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Item {
                width: parent.width
                height: Math.max(abbreviation.height, balance.height)
                CVText {
                    id: abbreviation
                    objectName: "coinAbbreviation"
                    text: root.row ? root.row.abbreviationText(root.chain) : ""
                    style: CorvaneTheme.bodyMedium
                }
                CVText {
                    id: balance
                    objectName: "coinBalance"
                    visible: root.showsBalance
                    anchors.right: parent.right
                    text: root.row ? root.row.balanceText(root.account) : ""
                    style: CorvaneTheme.bodyMedium
                }
            }
            Item {
                width: parent.width
                height: Math.max(name.height, value.height)
                CVText {
                    id: name
                    objectName: "coinName"
                    text: root.row ? root.row.nameText(root.chain) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                }
                CVText {
                    id: value
                    objectName: "coinValue"
                    visible: root.showsBalance
                    anchors.right: parent.right
                    text: root.row ? root.row.valueText(root.chain, root.account) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: root.width; height: 1
        color: CorvaneTheme.lineColor
    }
}
