import QtQuick
import Pelko

// The disconnect confirmation in a 432-wide desktop panel.
Item {
    id: root
    objectName: "disconnectDialog"
    width: 432
    height: alert.height
    implicitWidth: width
    implicitHeight: height

    Rectangle { anchors.fill: parent; radius: 12; color: CorvaneTheme.primaryBackground }
    DisconnectWalletAlertWidget {
        id: alert
        width: root.width
    }
}
