import QtQuick
import Pelko

// A yellow box with an information icon and a warning text, in the theme's warning colours (the
// text reads at 4.5:1 or more in both themes).
CorvaneView {
    id: root
    modelType: "WarningModel"
    property string text
    property color backgroundColor: CorvaneTheme.warningBackground
    property color textColor: CorvaneTheme.warningText
    implicitWidth: 320
    implicitHeight: box.height
    // The box's height with one line of text: the room a form keeps for a warning that comes and
    // goes, so that its fields stay where they are.
    readonly property real oneLineHeight: Math.max(16, lineMetrics.height) + 40
    FontMetrics { id: lineMetrics; font: CorvaneTheme.labelSmall.font }

    Rectangle {
        id: box
        width: root.width
        height: row.height + 40
        radius: 8
        color: root.backgroundColor
        Row {
            id: row
            x: 30
            y: 20
            width: parent.width - 60
            spacing: 5
            CVIcon { objectName: "warningIcon"; glyph: 0xF05A; size: 16; color: root.textColor }
            CVText {
                objectName: "warningText"
                width: row.width - 21
                wrapMode: Text.Wrap
                text: root.text.length > 0 ? root.text
                      : "Send only Bitcoin (BTC) assets to this address. Assets from another network will be lost forever."
                style: CorvaneTheme.override(CorvaneTheme.labelSmall, { color: root.textColor })
            }
        }
    }
}
