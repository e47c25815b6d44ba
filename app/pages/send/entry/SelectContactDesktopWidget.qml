import QtQuick
import Pelko

// The contact picker in a centred desktop dialog panel, 680 wide and at most 80 % of the window
// high. The picker's model lives as long as the panel.
CorvaneView {
    id: root
    modelType: "SelectContactDesktopModel"
    property var contacts
    property var chain
    property string title
    property string searchHint
    property var selectAction: function (contact, address) {}
    property var closeAction: function () {}
    readonly property SelectContactDesktopModel dialog: model
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: 680
    height: windowHeight * 0.8
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        clip: true
        color: CorvaneTheme.primaryBackground
        WrapWithModel {
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 12
            model: root.dialog ? root.dialog.selectContactModel : null
            onUpdate: root.refresh()
            SelectContactWidget {
                objectName: "desktopContactPicker"
                contacts: root.contacts
                chain: root.chain
                title: root.title
                searchHint: root.searchHint
                selectAction: function (contact, address) { root.selectAction(contact, address); }
                closeAction: function () { root.closeAction(); }
            }
        }
    }
}
