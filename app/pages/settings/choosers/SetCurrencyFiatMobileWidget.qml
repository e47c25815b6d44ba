import QtQuick
import Pelko

// The read-only currency page: declared as a route, opened by no screen; it changes nothing.
CVPage {
    id: page
    objectName: "setCurrencyFiatMobilePage"
    modelType: "SetCurrencyFiatMobileModel"
    readonly property SetCurrencyFiatMobileModel mp: model
    readonly property var optionModel: mp ? mp.setCurrencyFiatOptionModel : null

    WrapWithModel {
        id: wrap
        x: 16
        y: page.optionModel ? page.optionModel.safePaddingTop : 0
        width: page.width - 32
        height: page.height - y
        model: page.optionModel
        SetCurrencyFiatOptionWidget { width: wrap.width; height: wrap.height }
    }
}
