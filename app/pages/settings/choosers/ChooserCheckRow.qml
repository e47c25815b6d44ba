import QtQuick
import Pelko

// A chooser row: its text, a check mark at the end when chosen, a thin line below. The whole row
// is the tap target, without highlight.
Item {
    id: row
    property string label
    property bool selected: false
    signal tapped()
    implicitWidth: 390
    implicitHeight: 56

    CVText {
        objectName: "rowLabel"
        width: row.width - check.width - 12
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        elide: Text.ElideRight
        text: row.label
        style: CorvaneTheme.bodyLarge
    }
    CVIcon {
        id: check
        objectName: "rowCheck"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        visible: row.selected
        glyph: 0xF00C
        size: 18
        color: CorvaneTheme.primary
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: row.width
        height: 1
        color: CorvaneTheme.lineColor
    }
    TapHandler { onTapped: row.tapped() }
}
