import QtQuick
import Pelko

// The default asset chooser in a centred dialog card at most 80 % of the window high.
ChooserDialogCard {
    id: root
    objectName: "defaultCryptoDialog"
    modelType: "DefaultCryptoDialogModel"
    maxHeightShare: 0.8
    property bool isInput: true
    readonly property DefaultCryptoDialogModel dialog: model

    WrapWithModel {
        id: wrap
        width: parent.width
        height: parent.height
        implicitHeight: chooser.implicitHeight
        model: root.dialog ? root.dialog.defaultCryptoComponentModel : null
        DefaultCryptoComponentWidget { id: chooser; width: wrap.width; height: wrap.height; isInput: root.isInput }
    }
}
