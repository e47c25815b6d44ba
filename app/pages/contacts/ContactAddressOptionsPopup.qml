import QtQuick
import Pelko

// The address options as an anchored pop-up over a clear barrier: the menu opens below the menu
// button and ends at it (above it when there is no room below). A tap outside closes it.
Item {
    id: root
    objectName: "addressOptionsPopup"
    // The row's model: its address and its send and delete actions.
    property AddressItemModel row
    property point anchor
    width: Window.width > 0 ? Window.width : 390
    height: Window.height > 0 ? Window.height : 844
    implicitWidth: width
    implicitHeight: height

    MouseArea {
        anchors.fill: parent
        onClicked: CVRouter.closeFor(root)
    }
    ContactAddressOptionsWidget {
        id: menu
        width: implicitWidth
        height: implicitHeight
        x: Math.max(8, Math.min(root.anchor.x - width + 20, root.width - width - 8))
        y: root.anchor.y + 24 + height <= root.height - 8 ? root.anchor.y + 24 : Math.max(8, root.anchor.y - 24 - height)
        address: root.row ? root.row.fullAddress : ""
        // The row's model is kept: the pop-up has gone when its actions run.
        onSend: function () { const row = root.row; const w = root.width; if (row) return row.send(w); }
        onDelete: function () { const row = root.row; if (row) return row.deleteAddress(); }
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
