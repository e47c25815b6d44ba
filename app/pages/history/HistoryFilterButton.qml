import QtQuick
import Pelko

// The "Filter" button of the history pages: a filter icon and its caption.
Item {
    id: root
    property color color: CorvaneTheme.secondaryText
    property var action: function () {}
    implicitWidth: content.implicitWidth + 16
    implicitHeight: 36
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: 0xE152; size: 16; color: root.color }
        CVText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Filter"
            style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500, color: root.color })
        }
    }
    TapHandler { onTapped: root.action() }
}
