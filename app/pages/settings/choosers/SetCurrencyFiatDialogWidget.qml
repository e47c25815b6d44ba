import QtQuick
import Pelko

// The currency chooser in a centred dialog card at most 80 % of the window high.
ChooserDialogCard {
    id: root
    objectName: "fiatDialog"
    modelType: "SetCurrencyFiatDialogModel"
    maxHeightShare: 0.8
    readonly property SetCurrencyFiatDialogModel dialog: model

    WrapWithModel {
        id: wrap
        width: parent.width
        height: parent.height
        implicitHeight: chooser.implicitHeight
        model: root.dialog ? root.dialog.setCurrencyFiatComponentModel : null
        SetCurrencyFiatComponentWidget { id: chooser; width: wrap.width; height: wrap.height }
    }
}
