import QtQuick
import Pelko

// The confirmation step of the send dialog.
Item {
    id: root
    property SendDialogModel dialog
    implicitHeight: 400
    WrapWithModel {
        width: root.width
        model: root.dialog ? root.dialog.topBarModel : null
        TopBarWidget {
            objectName: "sendConfirmHeader"
            width: root.width
            title: "Confirm"
            leftIcon: 0xF053
            leftAction: function () { root.dialog.stepBackToForm(); }
        }
    }
}
