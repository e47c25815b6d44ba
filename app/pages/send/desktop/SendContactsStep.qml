import QtQuick
import Pelko

// The contact picker step of the send dialog: a pick goes back to the form, where the address is
// checked like a typed one.
WrapWithModel {
    id: root
    property SendDialogModel dialog
    implicitHeight: 560
    model: dialog ? dialog.selectContactModel : null
    SelectContactWidget {
        objectName: "sendContactPicker"
        width: root.width
        height: root.height
        contacts: root.dialog ? root.dialog.pickableContacts : []
        chain: root.dialog ? root.dialog.chain : null
        title: "Select contact"
        searchHint: "Search contact"
        selectAction: function (contact, address) { return root.dialog.contactPicked(contact, address); }
        closeAction: function () { root.dialog.closeContacts(); }
    }
}
