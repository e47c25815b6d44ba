import QtQuick
import Pelko

// The default asset chooser as a page of its own. Opened without `isInput` it cannot know which
// setting to edit, so it goes back at once.
CVPage {
    id: page
    objectName: "defaultCryptoPage"
    modelType: "DefaultCryptoPageModel"
    readonly property DefaultCryptoPageModel dp: model
    readonly property var chooserModel: dp ? dp.defaultCryptoComponentModel : null
    readonly property bool hasIsInput: routeParams.isInput === true || routeParams.isInput === false

    onFirstFrame: if (!hasIsInput) CVRouter.safePop()

    WrapWithModel {
        id: wrap
        visible: page.hasIsInput
        x: 16
        y: page.chooserModel ? page.chooserModel.safePaddingTop : 0
        width: page.width - 32
        height: page.height - y
        model: page.chooserModel
        DefaultCryptoComponentWidget { width: wrap.width; height: wrap.height; isInput: page.routeParams.isInput === true }
    }
}
