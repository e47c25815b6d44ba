import QtQuick
import Pelko

// The desktop new-contact dialog: the new-contact form in a 440-wide frame that owns its model.
CorvaneView {
    id: root
    objectName: "addContactDialog"
    modelType: "AddContactDialogModel"
    property var initialAddress
    property var initialAsset
    readonly property AddContactDialogModel frame: model
    width: 440
    height: wrap.implicitHeight
    implicitWidth: width
    implicitHeight: height

    WrapWithModel {
        id: wrap
        width: parent.width
        height: implicitHeight
        implicitHeight: inner.implicitHeight
        model: root.frame ? root.frame.addContactModel : null
        onUpdate: root.refresh()
        AddContactWidget {
            id: inner
            inDialog: true
            initialAddress: root.initialAddress
            initialAsset: root.initialAsset
        }
    }
}
