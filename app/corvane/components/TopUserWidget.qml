import QtQuick
import Pelko

// The bar at the top of the phone home screen: 40 high, centring the current-wallet button.
CorvaneView {
    id: root
    modelType: "TopUserModel"
    // The current-wallet button (a host may put another component in the slot).
    property Component currentWalletInfo: walletButton
    readonly property TopUserModel bar: model
    implicitWidth: 390
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
        Loader {
            objectName: "currentWalletSlot"
            anchors.centerIn: parent
            sourceComponent: root.currentWalletInfo
        }
    }
    Component {
        id: walletButton
        CurrentWalletInfoWidget {}
    }
    Component {
        id: aliasStandIn
        CVText {
            objectName: "currentWalletAlias"
            text: root.bar ? root.bar.currentWalletAlias : ""
            style: CorvaneTheme.bodyLarge
        }
    }
}
