import QtQuick
import Pelko

// The recipient form's contact picker: as high as the window in a bottom sheet on phones, the
// desktop panel in a dialog when `wide`. Closes with {contact, address}, or with no value from the
// close icon.
Item {
    id: root
    property var contacts
    property var chain
    property bool wide: false
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real windowHeight: Window.height > 0 ? Window.height : 844
    width: wide ? 680 : windowWidth
    height: wide ? windowHeight * 0.8 : windowHeight
    function choose(contact, address) { CVRouter.closeFor(root, { contact: contact, address: address }); }
    function close() { CVRouter.closeFor(root); }

    Component {
        id: phone
        SelectContactWidget {
            objectName: "contactPicker"
            contacts: root.contacts
            chain: root.chain
            title: "Select contact"
            searchHint: "Search contact"
            selectAction: root.choose
            closeAction: root.close
        }
    }
    Component {
        id: desktop
        SelectContactDesktopWidget {
            objectName: "contactPicker"
            contacts: root.contacts
            chain: root.chain
            title: "Select contact"
            searchHint: "Search contact"
            selectAction: root.choose
            closeAction: root.close
        }
    }
    Loader {
        anchors.fill: parent
        sourceComponent: root.wide ? desktop : phone
    }
}
