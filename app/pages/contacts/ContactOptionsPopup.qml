import QtQuick
import Pelko

// The contact page's options as an anchored pop-up in the router's stack: "Delete contact" under
// the options button, whose top-end corner sits at `anchor`. A tap outside closes it; the entry
// itself leaves it open until the deletion has been saved.
Item {
    id: root
    objectName: "contactOptionsPopup"
    property QtObject page
    property point anchor
    width: Window.width > 0 ? Window.width : 390
    height: Window.height > 0 ? Window.height : 844
    implicitWidth: width
    implicitHeight: height

    MouseArea {
        anchors.fill: parent
        onClicked: CVRouter.closeFor(root)
    }
    CVElevationShadow {
        anchors.fill: card
        radius: 12
    }
    ContactOptionsWidget {
        id: card
        width: 232
        height: implicitHeight
        x: Math.max(8, Math.min(root.anchor.x - width, root.width - width - 8))
        y: Math.min(root.anchor.y, root.height - height - 8)
        onDelete: function () { return root.page ? root.page.deleteContact() : undefined; }
    }
}
