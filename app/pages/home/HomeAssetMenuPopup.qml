import QtQuick
import Pelko

// The per-asset menu as an anchored pop-up in the router's stack, so what its Send and Receive open
// lands above it. The point 5 % beyond its bottom-end corner sits on `anchor` (the centre of the
// more button): it opens above and before the button. A tap outside closes it.
Item {
    id: root
    objectName: "assetMenuPopup"
    property var chain
    property var balance
    property point anchor
    width: Window.width > 0 ? Window.width : 390
    height: Window.height > 0 ? Window.height : 844
    implicitWidth: width
    implicitHeight: height

    MouseArea {
        anchors.fill: parent
        onClicked: CVRouter.closeFor(root)
    }
    HomeAssetTokenOptionsWidget {
        id: menu
        width: 180
        height: implicitHeight
        x: root.anchor.x - 1.05 * width
        y: root.anchor.y - 1.05 * height
        chain: root.chain
        balance: root.balance
        onCloseRequested: CVRouter.closeFor(root)
    }
}
