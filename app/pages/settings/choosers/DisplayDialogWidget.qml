import QtQuick
import Pelko

// The delay chooser in a centred dialog card.
ChooserDialogCard {
    id: root
    objectName: "displayDialog"
    modelType: "DisplayDialogModel"
    readonly property DisplayDialogModel dialog: model

    WrapWithModel {
        id: wrap
        width: parent.width
        height: chooser.implicitHeight
        implicitHeight: chooser.implicitHeight
        model: root.dialog ? root.dialog.displayComponentModel : null
        DisplayComponentWidget { id: chooser; width: wrap.width }
    }
}
