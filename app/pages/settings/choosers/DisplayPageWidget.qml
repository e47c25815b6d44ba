import QtQuick
import Pelko

// The delay chooser as a page of its own, inside the safe area.
CVPage {
    id: page
    objectName: "displayPage"
    modelType: "DisplayPageModel"
    readonly property DisplayPageModel dp: model

    WrapWithModel {
        id: wrap
        x: 16
        y: page.dp && page.dp.displayComponentModel ? page.dp.displayComponentModel.safePaddingTop : 0
        width: page.width - 32
        height: chooser.implicitHeight
        model: page.dp ? page.dp.displayComponentModel : null
        DisplayComponentWidget { id: chooser; width: wrap.width }
    }
}
