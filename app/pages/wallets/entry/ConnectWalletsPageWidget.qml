import QtQuick
import Pelko

// The "Connect wallet" page: the keystore file, and three other wallets announced as coming soon.
CVPage {
    id: page
    objectName: "connectWalletsPage"
    modelType: "ConnectWalletsPageModel"
    readonly property ConnectWalletsPageModel cp: model

    onFirstFrame: refresh()

    component PageRow: Item {
        id: pageRow
        property string text
        property string logo
        property bool comingSoon: true
        signal tapped()
        width: column.width
        height: 57
        Rectangle { width: parent.width; height: 1; color: CorvaneTheme.lineColor }
        Rectangle {
            y: 1
            width: parent.width
            height: 56
            color: CorvaneTheme.primaryBackground
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Item {
                    width: 28
                    height: 28
                    KeyImage {
                        objectName: "pageKeystoreImage"
                        visible: !pageRow.comingSoon
                        size: 28
                        name: page.cp ? page.cp.keystoreImage(CorvaneTheme.dark) : "key_1.png"
                    }
                    OtherWalletLogo { objectName: pageRow.objectName + "Logo"; visible: pageRow.comingSoon; size: 28; radius: 8; asset: pageRow.logo }
                }
                CVText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: pageRow.text
                    style: CorvaneTheme.bodyMedium
                }
            }
            Rectangle {
                visible: pageRow.comingSoon
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                height: 31
                width: soon.implicitWidth + 16
                radius: height / 2
                color: CorvaneTheme.secondaryBackground
                CVText { id: soon; anchors.centerIn: parent; text: "Coming soon"; style: CorvaneTheme.bodyMedium }
            }
            TapHandler { onTapped: pageRow.tapped() }
        }
    }

    Column {
        id: column
        y: page.cp ? page.cp.pageTopMargin : 0
        width: page.width
        WrapWithModel {
            width: column.width
            height: topBar.implicitHeight
            model: page.cp ? page.cp.topBarModel : null
            onUpdate: page.refresh()
            TopBarWidget {
                id: topBar
                objectName: "topBar"
                width: column.width
                title: "Connect wallet"
                leftIcon: 0xF053
                leftAction: function () { CVRouter.safePop(); }
            }
        }
        PageRow { objectName: "pageKeystoreRow"; text: "Keystore File"; comingSoon: false; onTapped: page.cp.openKeystore() }
        PageRow { objectName: "pageMetamaskRow"; text: "Metamask"; logo: "metamask.svg" }
        PageRow { objectName: "pageCoinbaseRow"; text: "Coinbase Wallet"; logo: "coinbase.svg" }
        PageRow { objectName: "pageTrustRow"; text: "Trust Wallet"; logo: "trust.svg" }
    }
}
