import QtQuick
import Pelko

// The shown-assets chooser as a page of its own, inside the safe area.
CVPage {
    id: page
    objectName: "manageCryptoPage"
    modelType: "ManageCryptoModel"
    readonly property ManageCryptoModel mp: model
    readonly property var chooserModel: mp ? mp.manageCryptoComponentModel : null

    WrapWithModel {
        id: wrap
        y: page.chooserModel ? page.chooserModel.safePaddingTop : 0
        width: page.width
        height: page.height - y - (page.chooserModel ? page.chooserModel.safePaddingBottom : 0)
        model: page.chooserModel
        ManageCryptoComponentWidget { width: wrap.width; height: wrap.height }
    }
}
