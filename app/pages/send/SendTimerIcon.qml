import QtQuick
import Pelko

// A small stopwatch: the count-down's icon.
Item {
    id: root
    property color color: CorvaneTheme.secondaryText
    property real size: 16
    implicitWidth: size
    implicitHeight: size
    Rectangle {
        width: root.size * 0.3; height: root.size * 0.12; radius: height / 2
        color: root.color
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Rectangle {
        id: face
        y: root.size * 0.16
        width: root.size * 0.84; height: width; radius: width / 2
        anchors.horizontalCenter: parent.horizontalCenter
        color: "transparent"
        border.color: root.color
        border.width: Math.max(1.5, root.size * 0.1)
        Rectangle {
            width: Math.max(1.5, root.size * 0.1); height: face.height * 0.32
            radius: width / 2
            color: root.color
            x: (face.width - width) / 2
            y: face.height / 2 - height
        }
    }
}
