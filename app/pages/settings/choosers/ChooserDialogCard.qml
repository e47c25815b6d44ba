import QtQuick
import Pelko

// The card of a chooser dialog: at most 40 % of a window at least 767 wide (else the window's
// width), the primary background, corners of radius 16 and 24 around the chooser. `maxHeightShare`
// of the window height limits it (0: none); the chooser is the card's one child.
CorvaneView {
    id: root
    property real maxHeightShare: 0
    default property alias content: holder.data
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property real chooserHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0
    width: windowWidth >= 767 ? windowWidth * 0.4 : windowWidth
    height: maxHeightShare > 0 ? Math.min(windowHeight * maxHeightShare, chooserHeight + 48) : chooserHeight + 48
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: CorvaneTheme.primaryBackground
        Item {
            id: holder
            x: 24; y: 24
            width: root.width - 48
            height: root.height - 48
        }
    }
}
