import QtQuick
import Pelko

// The new-contact form: alias, first address and its asset. A sheet on phones; the desktop frame
// (AddContactDialogWidget) holds it in a dialog. Closes itself after a save or from its close icon.
CorvaneView {
    id: root
    objectName: "addContactForm"
    modelType: "AddContactModel"
    property var initialAddress
    property var initialAsset
    property bool inDialog: false
    readonly property AddContactModel form: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    width: inDialog ? 440 : windowWidth
    height: body.implicitHeight
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: if (form) form.open(root.initialAddress ? root.initialAddress : "", root.initialAsset)
    Connections {
        target: root.form
        function onCloseRequested() { CVRouter.closeFor(root); }
    }

    ContactFormBody {
        id: body
        anchors.fill: parent
        form: root.form
        aliasController: root.form ? root.form.aliasTextController : null
        aliasFocusNode: root.form ? root.form.aliasFocusNode : null
        aliasEdited: function (text) { root.form.aliasEdited(text); }
        title: "New contact"
        inDialog: root.inDialog
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
