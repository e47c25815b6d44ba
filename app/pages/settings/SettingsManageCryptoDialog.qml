import QtQuick
import Pelko

// The shown-assets chooser in a dialog: its component in a box 592 high.
Item {
    id: root
    objectName: "manageCryptoDialog"
    property url source
    readonly property real windowWidth: Window.width > 0 ? Window.width : 800
    width: Math.min(560, windowWidth - 32)
    height: 592
    implicitWidth: width
    implicitHeight: height
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
        clip: true
        Loader {
            anchors.fill: parent
            source: root.source
        }
    }
}
