import QtQuick
import Pelko

// The currency chooser as a page of its own, below the safe area's top.
CVPage {
    id: page
    objectName: "setCurrencyFiatPage"
    modelType: "SetCurrencyFiatPageModel"
    readonly property SetCurrencyFiatPageModel fp: model
    readonly property var chooserModel: fp ? fp.setCurrencyFiatComponentModel : null

    WrapWithModel {
        id: wrap
        x: 16
        y: page.chooserModel ? page.chooserModel.safePaddingTop : 0
        width: page.width - 32
        height: page.height - y
        model: page.chooserModel
        SetCurrencyFiatComponentWidget { width: wrap.width; height: wrap.height }
    }
}
