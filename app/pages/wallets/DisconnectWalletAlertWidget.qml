import QtQuick
import Pelko

// The disconnect confirmation: save the keystore first, disconnect, or cancel.
CorvaneView {
    id: root
    objectName: "disconnectAlert"
    modelType: "DisconnectWalletAlertModel"
    readonly property DisconnectWalletAlertModel da: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    // As a bottom sheet only the top corners are rounded.
    property bool roundedBottom: false
    // Inside the desktop frame the host sets the width.
    width: windowWidth
    height: column.implicitHeight + 16 + 32
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
        Rectangle {
            visible: !root.roundedBottom
            anchors.bottom: parent.bottom
            width: parent.width
            height: 12
            color: parent.color
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        Item {
            objectName: "disconnectBack"
            width: 40
            height: 40
            CVIcon { anchors.centerIn: parent; glyph: 0xF053; size: 24; color: CorvaneTheme.primaryText }
            TapHandler { onTapped: root.da.cancel(root) }
        }
        CVIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 0xE002
            size: 48
            color: CorvaneTheme.error
        }
        CVText {
            objectName: "disconnectTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Disconnect wallet"
            style: CorvaneTheme.titleLarge
        }
        CVText {
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "This action will permanently erase all your wallet data. We strongly recommend creating a keystore for backup to ensure you can log in again."
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: "#FF848E9C" })
        }
        CVButtonWidget {
            id: saveButton
            objectName: "saveKeystoreButton"
            width: column.width
            text: "Save Keystore File"
            iconGlyph: 0xE73C // a key
            iconSize: 15
            action: function () { return root.da.saveKeystore(root); }
            options: CVButtonOptions {
                height: 48; width: saveButton.width; borderRadius: 24
                color: CorvaneTheme.secondaryBackground
                borderWidth: 1; borderColor: CorvaneTheme.error
                textStyle: CorvaneTheme.labelLarge
            }
        }
        CVButtonWidget {
            id: disconnectButton
            objectName: "disconnectButton"
            width: column.width
            text: "Disconnect wallet"
            action: function () { return root.da.disconnectWallet(root); }
            options: CVButtonOptions {
                height: 48; width: disconnectButton.width; borderRadius: 24
                color: CorvaneTheme.error
                textStyle: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: "white" })
            }
        }
        CVButtonWidget {
            id: cancelButton
            objectName: "cancelDisconnect"
            width: column.width
            text: "Cancel"
            action: function () { root.da.cancel(root); }
            options: CVButtonOptions {
                height: 48; width: cancelButton.width; borderRadius: 24
                color: CorvaneTheme.secondaryBackground
                textStyle: CorvaneTheme.labelLarge
            }
        }
    }
}
