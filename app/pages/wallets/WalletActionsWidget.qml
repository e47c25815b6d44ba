import QtQuick
import Pelko

// The current wallet's menu: "Download Keystore" and "Disconnect wallet".
CorvaneView {
    id: root
    objectName: "walletActions"
    modelType: "WalletActionsModel"
    property int requestId: 0
    property var afterDisconnect: undefined
    readonly property WalletActionsModel wa: model
    width: 232
    height: 112
    implicitWidth: width
    implicitHeight: height
    Component.onCompleted: if (wa) wa.takeRequest(requestId)

    CVElevationShadow { anchors.fill: card; radius: 12 }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.hover
        clip: true

        Column {
            anchors.fill: parent
            Rectangle {
                objectName: "downloadKeystoreOption"
                width: parent.width
                height: 56
                radius: 12
                color: root.wa && root.wa.hoveredOption === 0 ? CorvaneTheme.primaryBackground : card.color
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                CVText {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Download Keystore"
                    style: CorvaneTheme.bodyMedium
                }
                HoverHandler { onHoveredChanged: root.wa.setHovered(0, hovered) }
                TapHandler { onTapped: root.wa.downloadKeystore() }
            }
            Rectangle {
                objectName: "disconnectOption"
                width: parent.width
                height: 56
                radius: 12
                color: root.wa && root.wa.hoveredOption === 1 ? CorvaneTheme.primaryBackground : card.color
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    CVIcon { glyph: 0xF00D; size: 24; color: CorvaneTheme.error; anchors.verticalCenter: parent.verticalCenter }
                    CVText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Disconnect wallet"
                        style: CorvaneTheme.bodyMedium
                    }
                }
                HoverHandler { onHoveredChanged: root.wa.setHovered(1, hovered) }
                TapHandler { onTapped: root.wa.disconnectWallet(root.afterDisconnect) }
            }
        }
    }
}
