import QtQuick
import Pelko

// The phone wallets sheet: the title and close button, the wallet list and the wallet menu.
CorvaneView {
    id: root
    objectName: "walletsSheet"
    modelType: "WalletsViewModel"
    readonly property WalletsViewModel wv: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    width: windowWidth
    height: column.height + 20
    implicitWidth: width
    implicitHeight: height

    onFirstFrame: refresh()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 12; color: parent.color }
    }
    Column {
        id: column
        width: root.width
        Item {
            width: parent.width
            height: 40 + 32
            CVText {
                anchors.centerIn: parent
                text: "Wallets"
                style: CorvaneTheme.titleSmall
            }
            CorvaneIconButton {
                objectName: "walletsSheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xF00D
                iconSize: 24
                buttonSize: 40
                borderRadius: 20
                action: function () { CVRouter.closeFor(root); }
            }
        }
        WrapWithModel {
            width: column.width
            height: list.implicitHeight
            model: root.wv ? root.wv.walletListModel : null
            onUpdate: root.refresh()
            WalletListWidget { id: list; width: column.width }
        }
        WrapWithModel {
            width: column.width
            height: menu.implicitHeight
            model: root.wv ? root.wv.manageWalletModel : null
            onUpdate: root.refresh()
            ManageWalletWidget { id: menu; width: column.width }
        }
        Item { width: 1; height: 16 }
    }
}
