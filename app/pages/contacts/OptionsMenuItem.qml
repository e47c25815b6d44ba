import QtQuick
import Pelko

// One item of the contact pop-ups: an icon and a caption, 56 high, the primary background under
// the pointer and the hover colour otherwise.
Rectangle {
    id: root
    property int glyph: 0
    property color glyphColor: CorvaneTheme.primaryText
    property string caption
    property bool highlighted: false
    signal hoverChanged(bool inside)
    signal tapped()
    height: 56
    radius: 8
    color: highlighted ? CorvaneTheme.primaryBackground : CorvaneTheme.hover
    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: root.glyph; size: 20; color: root.glyphColor }
        CVText { anchors.verticalCenter: parent.verticalCenter; text: root.caption; style: CorvaneTheme.bodyLarge }
    }
    // A mouse area, not a handler: it takes the press, so nothing under the menu sees it.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onContainsMouseChanged: root.hoverChanged(containsMouse)
        onClicked: root.tapped()
    }
}
