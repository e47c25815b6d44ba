import QtQuick
import Pelko

// A row of the phone wallet list: another wallet's alias ("-" without one); a tap switches to it.
// Hidden for the current wallet.
CorvaneView {
    id: root
    objectName: "availableWallet_" + walletIndex
    modelType: "AvailableWalletModel"
    property int walletIndex: 0
    property var wallet: ({})
    property bool isCurrent: false
    signal tapped(int walletIndex)
    readonly property AvailableWalletModel aw: model
    visible: !isCurrent
    height: visible ? 56 : 0
    implicitHeight: height

    onFirstFrame: refresh()

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
    }
    CVText {
        objectName: "availableWalletAlias_" + root.walletIndex
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: root.aw ? root.aw.displayAlias(root.wallet.alias || "") : ""
        style: CorvaneTheme.bodyMedium
    }
    TapHandler { onTapped: root.tapped(root.walletIndex) }
}
