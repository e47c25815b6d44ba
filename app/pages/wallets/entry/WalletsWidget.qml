import QtQuick
import Pelko

// The "Wallets" page: the wallet menu, then the wallet list taking the rest of the height.
CVPage {
    id: page
    objectName: "walletsPage"
    modelType: "WalletsModel"
    readonly property WalletsModel wp: model

    onFirstFrame: refresh()

    Column {
        id: column
        y: page.wp ? page.wp.pageTopMargin : 0
        width: page.width
        WrapWithModel {
            width: column.width
            height: topBar.implicitHeight
            model: page.wp ? page.wp.topBarModel : null
            onUpdate: page.refresh()
            TopBarWidget {
                id: topBar
                objectName: "topBar"
                width: column.width
                title: "Wallets"
                leftIcon: 0xF053
                leftAction: function () { CVRouter.safePop(); }
            }
        }
        WrapWithModel {
            width: column.width
            height: menu.implicitHeight
            model: page.wp ? page.wp.manageWalletModel : null
            onUpdate: page.refresh()
            ManageWalletWidget { id: menu; width: column.width }
        }
        WrapWithModel {
            width: column.width
            height: list.implicitHeight
            model: page.wp ? page.wp.walletListModel : null
            onUpdate: page.refresh()
            WalletListWidget {
                id: list
                width: column.width
                maxBoxHeight: Math.max(0, page.height - column.y - topBar.implicitHeight - menu.implicitHeight - 57)
            }
        }
    }
}
