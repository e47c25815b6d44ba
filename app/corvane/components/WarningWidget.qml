import QtQuick
import Pelko

// A yellow box with an information icon and a warning text.
CorvaneView {
    id: root
    modelType: "WarningModel"
    property string text
    property color backgroundColor: "#34E3C839"
    property color textColor: "#FFE3C839"
    implicitWidth: 320
    implicitHeight: box.height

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
            CVIcon { glyph: 0xF05A; size: 16; color: CorvaneTheme.warning }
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
