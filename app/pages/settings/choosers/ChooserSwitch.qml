import QtQuick
import Pelko

// An on/off switch: a white thumb on a track in the success colour when on, in the secondary
// background when off. A tap asks for the other value; the owner sets `checked`.
Item {
    id: root
    property bool checked: false
    signal toggled(bool value)
    implicitWidth: 46
    implicitHeight: 28

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? CorvaneTheme.success : CorvaneTheme.secondaryBackground
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: root.checked ? parent.width - width - 2 : 2
            color: "white"
            // A hairline keeps the thumb apart from a light track.
            border.width: root.checked ? 0 : 1
            border.color: CorvaneTheme.lineColor
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    TapHandler { onTapped: root.toggled(!root.checked) }
}
