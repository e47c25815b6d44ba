import QtQuick
import Pelko

// The connect-wallet list of the desktop dialog: the keystore file, and three other wallets that
// are announced and cannot be chosen yet. `keystoreAction` and `backAction` are the caller's
// callbacks (onKeystore, onBack).
CorvaneView {
    id: root
    objectName: "connectWallet"
    modelType: "ConnectWalletModel"
    property var keystoreAction: function () {}
    property var backAction: function () {}
    readonly property ConnectWalletModel cw: model
    implicitWidth: 432
    implicitHeight: column.height + 24 + 56

    onFirstFrame: refresh()

    component Card: Item {
        id: card
        property int option
        property string title
        property string subtitle
        property string logo
        readonly property bool hovered: root.cw ? root.cw.hoveredOption === option : false
        signal clicked()
        width: 238
        height: 68
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: card.hovered ? "#F75565" : CorvaneTheme.secondaryBackground
        }
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Item {
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                KeyImage {
                    objectName: "connectKeystoreImage"
                    visible: card.option === 1
                    anchors.centerIn: parent
                    size: 36
                    name: root.cw ? root.cw.keystoreImage(card.hovered, CorvaneTheme.dark) : "key_1.png"
                }
                OtherWalletLogo {
                    objectName: card.objectName + "Logo"
                    visible: card.option !== 1
                    anchors.centerIn: parent
                    size: 36
                    radius: 8
                    asset: card.logo
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                CVText {
                    text: card.title
                    style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: card.hovered ? "white" : CorvaneTheme.primaryText })
                }
                CVText {
                    visible: card.subtitle.length > 0
                    text: card.subtitle
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: card.hovered ? "white" : CorvaneTheme.secondaryText })
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: root.cw.setHoveredOption(card.option)
            onExited: root.cw.setHoveredOption(0)
            onClicked: card.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
    }
    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        Item {
            width: parent.width
            height: 40
            CorvaneIconButton {
                objectName: "connectBack"
                glyph: 0xF053
                iconSize: 24
                buttonSize: 40
                borderRadius: 20
                action: function () { return root.backAction(); }
            }
            CVText {
                anchors.centerIn: parent
                text: "Connect wallet"
                style: CorvaneTheme.titleLarge
            }
        }
        Item { width: 1; height: 40 }
        Card {
            objectName: "connectKeystore"
            option: 1
            title: "Keystore File"
            onClicked: root.keystoreAction()
        }
        Item { width: 1; height: 16 }
        Card { objectName: "connectMetaMask"; option: 2; title: "MetaMask"; subtitle: "coming soon"; logo: "metamask.svg" }
        Item { width: 1; height: 16 }
        Card { objectName: "connectCoinbase"; option: 3; title: "Coinbase Wallet"; subtitle: "coming soon"; logo: "coinbase.svg" }
        Item { width: 1; height: 16 }
        Card { objectName: "connectTrust"; option: 4; title: "Trust Wallet"; subtitle: "coming soon"; logo: "trust.svg" }
    }
}
