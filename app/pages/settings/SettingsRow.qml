import QtQuick
import Pelko

// One hub entry, 56 high: its caption, then a grey value and a forward arrow (`arrow`), or a
// switch (`isSwitch`). A tap runs `action`; there is no highlight.
Item {
    id: root
    property string caption
    property string subtitle
    property string value
    property bool arrow: false
    property bool isSwitch: false
    property bool checked: false
    property var action
    signal switched(bool on)
    width: parent ? parent.width : 0
    height: visible ? (subtitle.length > 0 ? 84 : 56) : 0

    Column {
        anchors.left: parent.left
        anchors.right: tail.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        CVText {
            objectName: root.objectName + "Caption"
            width: parent.width
            elide: Text.ElideRight
            text: root.caption
            style: CorvaneTheme.bodyLarge
        }
        CVText {
            visible: root.subtitle.length > 0
            width: parent.width
            elide: Text.ElideRight
            text: root.subtitle
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
    }
    Row {
        id: tail
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        CVText {
            objectName: root.objectName + "Value"
            visible: root.value.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        CVIcon {
            visible: root.arrow
            anchors.verticalCenter: parent.verticalCenter
            glyph: 0xF054
            size: 16
            color: CorvaneTheme.secondaryText
        }
        SettingsSwitch {
            objectName: root.objectName + "Switch"
            visible: root.isSwitch
            anchors.verticalCenter: parent.verticalCenter
            checked: root.checked
            onToggled: function (on) { root.switched(on); }
        }
    }
    // The switch answers its own taps; the rest of a switch row does nothing.
    TapHandler {
        enabled: !root.isSwitch
        onTapped: if (typeof root.action === "function") root.action()
    }
}
