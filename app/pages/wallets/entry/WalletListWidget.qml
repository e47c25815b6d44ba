import QtQuick
import Pelko

// The phone wallet list: the current wallet's row with its menu and check mark, then the other
// wallets in a box at most 200 high. Takes no space while no wallet is held.
CorvaneView {
    id: root
    objectName: "walletList"
    modelType: "WalletListModel"
    readonly property WalletListModel wl: model
    readonly property bool hasWallets: wl ? wl.walletCount > 0 : false
    // The page lets the box take the rest of its height; the sheet keeps it at most 200.
    property real maxBoxHeight: 200
    visible: hasWallets
    implicitWidth: 390
    implicitHeight: hasWallets ? column.height : 0

    onFirstFrame: refresh()

    Column {
        id: column
        width: root.width
        Rectangle { width: parent.width; height: 0.5; color: CorvaneTheme.lineColor }
        Item {
            width: parent.width
            height: 56
            CVText {
                objectName: "currentWalletRowAlias"
                x: 16
                width: parent.width - 32 - 80
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: root.wl ? root.wl.currentAlias : ""
                style: CorvaneTheme.bodyMedium
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                CorvaneIconButton {
                    id: more
                    objectName: "currentWalletMore"
                    glyph: 0xE5D4
                    iconSize: 24
                    iconColor: "#848E9C"
                    buttonSize: 40
                    borderRadius: 20
                    action: function () { root.wl.openMenu(more); }
                }
                Item {
                    objectName: "currentWalletCheck"
                    width: 40
                    height: 40
                    CVIcon { anchors.centerIn: parent; glyph: 0xF00C; size: 24; color: "#F02A5F" }
                }
            }
        }
        Rectangle { width: parent.width; height: 0.5; color: CorvaneTheme.lineColor }
        Rectangle {
            width: parent.width
            height: Math.min(root.maxBoxHeight, others.contentHeight)
            color: CorvaneTheme.secondaryBackground
            ListView {
                id: others
                objectName: "otherWallets"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.wl ? root.wl.wallets : []
                delegate: AvailableWalletWidget {
                    required property var modelData
                    width: others.width
                    walletIndex: modelData.walletIndex
                    wallet: modelData
                    isCurrent: root.wl ? root.wl.currentWalletIndex === modelData.walletIndex : false
                    onTapped: index => root.wl.switchTo(index)
                }
            }
        }
    }
}
