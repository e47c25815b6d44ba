import QtQuick
import Pelko

// The key picture of the keystore entries, drawn by us: "whiteKey.png" white, "pinkKey.png" in the
// accent pink, "key_1.png" in the light theme's text colour. `name` says which one is shown.
Item {
    id: root
    property string name: "pinkKey.png"
    property real size: 40
    implicitWidth: size
    implicitHeight: size
    CVIcon {
        anchors.centerIn: parent
        glyph: 0xE73C
        size: root.size * 0.9
        color: root.name === "whiteKey.png" ? "white" : root.name === "pinkKey.png" ? "#F02A5F" : "#1E2329"
    }
}
