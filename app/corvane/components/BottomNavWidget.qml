import QtQuick
import Pelko

// The phone navigation bar: a hairline, then five icon buttons spread across the width.
CorvaneView {
    id: root
    modelType: "BottomNavModel"
    property int selectedIndex: 0
    readonly property BottomNavModel nav: model
    implicitWidth: 390
    implicitHeight: 57
    // Bottom messages sit above the bar while it is on screen.
    readonly property real shownHeight: visible ? height : 0
    onShownHeightChanged: ToastOverlayModel.setBottomBar(root, shownHeight)
    Component.onCompleted: ToastOverlayModel.setBottomBar(root, shownHeight)
    Component.onDestruction: ToastOverlayModel.setBottomBar(root, 0)

    Rectangle {
        objectName: "bottomNavLine"
        width: root.width
        height: 1
        color: CorvaneTheme.lineColor
    }
    Row {
        y: 1
        width: root.width
        height: 56
        Repeater {
            model: root.nav ? root.nav.entries : []
            delegate: Item {
                required property var modelData
                width: root.width / 5
                height: 56
                CorvaneIconButton {
                    objectName: "bottomNav_" + modelData.route
                    anchors.centerIn: parent
                    glyph: modelData.glyph
                    iconSize: modelData.iconSize
                    iconColor: root.nav.isHighlighted(modelData.index, root.selectedIndex)
                               ? CorvaneTheme.primary : CorvaneTheme.secondaryText
                    buttonSize: 46
                    borderRadius: 100
                    borderColor: "transparent"
                    borderWidth: 1
                    fillColor: "transparent"
                    action: function () { root.nav.navigate(modelData.route); }
                }
            }
        }
    }
}
