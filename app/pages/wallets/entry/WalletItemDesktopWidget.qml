import QtQuick
import Pelko

// One row of the desktop wallet list: the alias, the current wallet's border and more button; a
// click on another row switches to it.
CorvaneView {
    id: root
    objectName: "walletRow_" + walletIndex
    modelType: "WalletItemDesktopModel"
    // The alias shown ("My Wallet" for an empty one; the dialog decides).
    property string label
    property int walletIndex: 0
    // The wallets dialog, closed after the per-wallet menu.
    property Item dialog
    readonly property WalletItemDesktopModel row: model
    readonly property bool isCurrent: row ? row.currentWalletIndex === walletIndex : false
    readonly property bool hovered: row ? row.isHovered : false
    readonly property bool showsCurrentBorder: isCurrent
    implicitHeight: 72
    height: 72

    onFirstFrame: refresh()

    Rectangle {
        objectName: "walletRowBox_" + root.walletIndex
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(CorvaneTheme.secondaryBackground.r, CorvaneTheme.secondaryBackground.g,
                       CorvaneTheme.secondaryBackground.b, root.hovered ? 1 : 0.65)
        border.width: 1
        border.color: root.isCurrent ? CorvaneTheme.primary : root.hovered ? CorvaneTheme.lineColor : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.row.setHovered(true)
        onExited: root.row.setHovered(false)
        onClicked: root.row.switchTo(root.walletIndex)
    }
    CVText {
        objectName: "walletRowAlias_" + root.walletIndex
        x: 16 + 8
        width: parent.width - 32 - 16 - (more.visible ? 40 : 0)
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: root.label
        style: CorvaneTheme.labelLarge
    }
    CorvaneIconButton {
        id: more
        objectName: "walletRowMore_" + root.walletIndex
        visible: root.isCurrent
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        glyph: 0xE5D4
        iconSize: 20
        iconColor: CorvaneTheme.secondaryText
        buttonSize: 40
        borderRadius: 20
        hoverColor: CorvaneTheme.hover
        action: function () { root.row.openMenu(more, root.dialog); }
    }
}
