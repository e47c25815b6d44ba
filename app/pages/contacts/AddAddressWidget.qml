import QtQuick
import Pelko

// The new-address form for the contact `contactId`: an address and its asset. A sheet on phones;
// the desktop frame (AddAddressDialogWidget) holds it in a dialog. Closes itself after a save or
// from its close icon.
CorvaneView {
    id: root
    objectName: "addAddressForm"
    modelType: "AddAddressModel"
    property string contactId
    property bool inDialog: false
    readonly property AddAddressModel form: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    width: inDialog ? 440 : windowWidth
    height: body.implicitHeight
    implicitWidth: width
    implicitHeight: height
    onFormChanged: if (form) form.contactId = root.contactId
    onContactIdChanged: if (form) form.contactId = root.contactId
    Component.onCompleted: if (form) form.contactId = root.contactId
    Connections {
        target: root.form
        function onCloseRequested() { CVRouter.closeFor(root); }
    }

    ContactFormBody {
        id: body
        anchors.fill: parent
        form: root.form
        title: "New address"
        inDialog: root.inDialog
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
