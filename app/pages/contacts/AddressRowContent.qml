import QtQuick
import Pelko

// What both address rows show: the chain's logo (a neutral mark when this wallet does not offer
// the chain), the chain's name over the shortened address, and the menu button that opens the
// address options next to itself.
Item {
    id: root
    property AddressItemModel row
    implicitHeight: 64

    Item {
        id: logo
        width: 32
        height: 32
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        AssetImg {
            objectName: "addressLogo"
            anchors.fill: parent
            visible: root.row ? root.row.chainOffered : false
            chain: root.row ? (root.row.revision, root.row.chain) : undefined
            fit: "cover"
        }
        Rectangle {
            objectName: "neutralLogo"
            anchors.fill: parent
            visible: root.row ? !root.row.chainOffered : false
            radius: width / 2
            color: CorvaneTheme.secondaryBackground
            CVIcon {
                anchors.centerIn: parent
                glyph: 0xE887
                size: 20
                color: CorvaneTheme.secondaryText
            }
        }
    }
    Column {
        anchors.left: logo.right
        anchors.leftMargin: 12
        anchors.right: menuButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        CVText {
            objectName: "addressChainName"
            width: parent.width
            elide: Text.ElideRight
            text: root.row ? (root.row.revision, root.row.chainName) : ""
            style: CorvaneTheme.titleSmall
        }
        CVText {
            objectName: "addressShort"
            width: parent.width
            elide: Text.ElideRight
            text: root.row ? (root.row.revision, root.row.shortAddress) : ""
            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
        }
    }
    CorvaneIconButton {
        id: menuButton
        objectName: "addressMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        glyph: 0xE5D4
        iconSize: 20
        buttonSize: 40
        iconColor: CorvaneTheme.secondaryText
        action: function () {
            const p = menuButton.mapToItem(null, menuButton.width / 2, menuButton.height / 2);
            root.row.openOptions(p.x, p.y);
        }
    }
}
