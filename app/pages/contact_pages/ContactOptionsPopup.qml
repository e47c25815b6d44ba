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
    property bool hovered: false
    width: Window.width > 0 ? Window.width : 390
    height: Window.height > 0 ? Window.height : 844
    implicitWidth: width
    implicitHeight: height

    MouseArea {
        anchors.fill: parent
        onClicked: CVRouter.closeFor(root)
    }
    Rectangle {
        id: card
        objectName: "contactOptions"
        width: 232
        height: 56 + 12
        x: Math.max(8, Math.min(root.anchor.x - width, root.width - width - 8))
        y: Math.min(root.anchor.y, root.height - height - 8)
        radius: 12
        color: CorvaneTheme.hover
        border.width: 1
        border.color: CorvaneTheme.lineColor
        CVElevationShadow { anchors.fill: parent; radius: 12; z: -1 }
        Rectangle {
            objectName: "contactDelete"
            x: 6
            y: 6
            width: card.width - 12
            height: 56
            radius: 8
            color: root.hovered ? CorvaneTheme.primaryBackground : CorvaneTheme.hover
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: 0xF00D; size: 18; color: CorvaneTheme.error }
                CVText { anchors.verticalCenter: parent.verticalCenter; text: "Delete contact"; style: CorvaneTheme.bodyLarge }
            }
            // A mouse area, not a handler: it takes the press, so nothing under the pop-up sees it.
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onContainsMouseChanged: root.hovered = containsMouse
                onClicked: if (root.page) root.page.deleteContact()
            }
        }
    }
}
