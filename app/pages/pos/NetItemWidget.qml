import QtQuick
import Pelko

// One coin row of the network page: the same text on every row and, when ticked, a check mark.
// The page makes it tappable.
CorvaneView {
    id: root
    modelType: "NetItemModel"
    property bool isSelected: false
    implicitWidth: 358
    implicitHeight: 49
    onFirstFrame: refresh()

    CVText {
        objectName: "netItemText"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        text: "FOX on Ethereum"
        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { fontWeight: 500 })
    }
    CVIcon {
        objectName: "netItemCheck"
        visible: root.isSelected
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        glyph: 0xF00C
        size: 18
        color: CorvaneTheme.primary
    }
    Rectangle {
        y: parent.height - 1
        width: parent.width
        height: 1
        color: CorvaneTheme.lineColor
    }
}
