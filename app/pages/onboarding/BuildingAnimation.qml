import QtQuick
import Pelko

// The building dialog's looping animation: three linked blocks light up one after another, as the
// wallet's accounts are made, then fade together and the loop starts again.
Item {
    id: root
    property color color: CorvaneTheme.primary
    property color idleColor: CorvaneTheme.lineColor
    // One loop: the three blocks, a pause, the fade (a fifth each).
    property real phase: 0
    readonly property real fade: phase > 0.8 ? 1 - (phase - 0.8) / 0.2 : 1
    implicitWidth: 112
    implicitHeight: 64

    function lit(step) { return Math.max(0, Math.min(1, root.phase * 5 - step)) * root.fade; }

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 2400
        loops: Animation.Infinite
        running: root.visible
    }

    Repeater {
        model: 2
        delegate: Rectangle {
            required property int index
            x: 24 + index * 44 + 2
            y: (root.height - height) / 2
            width: 16
            height: 4
            radius: 2
            color: root.idleColor
            Rectangle {
                width: parent.width * root.lit(index + 0.6)
                height: parent.height
                radius: 2
                color: root.color
            }
        }
    }
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real t: root.lit(index)
            x: index * 44
            y: (root.height - height) / 2
            width: 24
            height: 24
            radius: 6
            color: root.idleColor
            Rectangle {
                anchors.centerIn: parent
                width: parent.width * (0.6 + 0.4 * parent.t)
                height: width
                radius: 6
                color: root.color
                opacity: parent.t
            }
        }
    }
}
