import QtQuick
import Pelko

// The phone send flow's second page: the recipient and the memo, then the phrase, the
// confirmation sheet and the result.
CVPage {
    id: page
    objectName: "selectDestinationPage"
    modelType: "SelectDestinationModel"
    readonly property SelectDestinationModel m: model
    Component.onCompleted: if (m) m.setRouteParams(routeParams)
    onFirstFrame: refresh()

    WrapWithModel {
        y: page.m ? page.m.pageTopMargin : 0
        width: page.width
        height: page.height - y
        model: page.m ? page.m.enterRecipientModel : null
        onUpdate: page.refresh()
        EnterRecipientWidget {
            objectName: "sendRecipientEntry"
            width: page.width
            height: page.height - (page.m ? page.m.pageTopMargin : 0)
        }
    }
}
