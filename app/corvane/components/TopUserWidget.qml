import QtQuick
import Pelko

// The bar at the top of the phone home screen: 40 high, centring the current-wallet button.
CorvaneView {
    id: root
    modelType: "TopUserModel"
    // The current-wallet button; the wallet-list screens supply it.
    property Component currentWalletInfo: null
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
}
