import QtQuick
import Pelko

// The address book without contacts: the group icon, the reason and "Add contact" (disabled
// without a wallet).
Column {
    id: root
    property bool hasWallets: false
    property var addAction
    spacing: 16
    CVIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        glyph: 0xF233
        size: 96
        color: CorvaneTheme.primary
    }
    CVText {
        objectName: "contactsEmptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, root.width - 32)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: root.hasWallets ? "You have no contacts at the moment." : "Connect a wallet to start adding contacts."
        style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
    }
    CVButtonWidget {
        objectName: "contactsEmptyAdd"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Add contact"
        iconGlyph: 0xE7FE
        iconSize: 18
        action: root.hasWallets ? root.addAction : undefined
        options: CVButtonOptions {
            height: 44
            paddingLeft: 24
            paddingRight: 24
            iconPadding: 8
            borderRadius: 22
            disabledColor: CorvaneTheme.secondaryBackground
            disabledTextColor: "#848E9C"
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
        }
    }
}
