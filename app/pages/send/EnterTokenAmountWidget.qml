import QtQuick
import Pelko

// The phone send flow's first page: the amount of the selected asset, at most 500 wide.
CVPage {
    id: page
    objectName: "enterTokenAmountPage"
    modelType: "EnterTokenAmountModel"
    readonly property EnterTokenAmountModel m: model
    Component.onCompleted: if (m) m.setRouteParams(routeParams)
    onFirstFrame: refresh()

    WrapWithModel {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, page.width)
        height: page.height
        model: page.m ? page.m.enterAmountModel : null
        onUpdate: page.refresh()
        EnterAmountWidget {
            objectName: "sendAmountEntry"
            width: Math.min(500, page.width)
            height: page.height
            chain: page.m ? (page.m.revision, page.m.chain) : undefined
            account: page.m ? (page.m.revision, page.m.account) : undefined
            checkBalance: page.m ? (page.m.revision, page.m.checkBalance) : false
            canSelectAsset: true
        }
    }
}
