import QtQuick
import Pelko

// The address options: "Copy Address" (then closes), "Send to address" and "Delete Address" (each
// closes first, then runs the row's action). `closeAction` closes the pop-up that holds it.
CorvaneView {
    id: root
    objectName: "addressOptions"
    modelType: "ContactAddressOptionsModel"
    property string address
    property var onSend: function () {}
    property var onDelete: function () {}
    property var closeAction: function () {}
    readonly property ContactAddressOptionsModel menu: model
    implicitWidth: 232
    implicitHeight: column.implicitHeight + 8

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.hover
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }
    Column {
        id: column
        x: 4
        y: 4
        width: parent.width - 8
        OptionsMenuItem {
            objectName: "copyAddress"
            width: column.width
            glyph: 0xF0C5
            caption: "Copy Address"
            highlighted: root.menu ? root.menu.hoveredItem === 1 : false
            onHoverChanged: inside => { if (root.menu) root.menu.hoveredItem = inside ? 1 : 0; }
            onTapped: {
                root.menu.copyAddress(root.address);
                root.closeAction();
            }
        }
        OptionsMenuItem {
            objectName: "sendToAddress"
            width: column.width
            glyph: 0xE5D8
            caption: "Send to address"
            highlighted: root.menu ? root.menu.hoveredItem === 2 : false
            onHoverChanged: inside => { if (root.menu) root.menu.hoveredItem = inside ? 2 : 0; }
            onTapped: {
                const send = root.onSend;
                root.closeAction();
                send();
            }
        }
        OptionsMenuItem {
            objectName: "deleteAddress"
            width: column.width
            glyph: 0xF00D
            glyphColor: CorvaneTheme.error
            caption: "Delete Address"
            highlighted: root.menu ? root.menu.hoveredItem === 3 : false
            onHoverChanged: inside => { if (root.menu) root.menu.hoveredItem = inside ? 3 : 0; }
            onTapped: {
                const remove = root.onDelete;
                root.closeAction();
                remove();
            }
        }
    }
}
