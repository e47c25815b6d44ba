import QtQuick
import Pelko

// The desktop new-address dialog: the new-address form in a 440-wide frame that owns its model.
CorvaneView {
    id: root
    objectName: "addAddressDialog"
    modelType: "AddAddressDialogModel"
    property string contactId
    readonly property AddAddressDialogModel frame: model
    width: 440
    height: wrap.implicitHeight
    implicitWidth: width
    implicitHeight: height

    WrapWithModel {
        id: wrap
        width: parent.width
        height: implicitHeight
        implicitHeight: inner.implicitHeight
        model: root.frame ? root.frame.addAddressModel : null
        onUpdate: root.refresh()
        AddAddressWidget {
            id: inner
            inDialog: true
            contactId: root.contactId
        }
    }
}
