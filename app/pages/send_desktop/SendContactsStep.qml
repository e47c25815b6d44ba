import QtQuick
import Pelko

// The contact picker step of the send dialog.
Item {
    id: root
    property SendDialogModel dialog
    implicitHeight: 400
    WrapWithModel {
        width: root.width
        model: root.dialog ? root.dialog.topBarModel : null
        TopBarWidget {
            objectName: "sendContactsHeader"
            width: root.width
            title: "Select contact"
            leftIcon: 0xF053
            leftAction: function () { root.dialog.closeContacts(); }
        }
    }
}
