import QtQuick
import Pelko

// The phone page header: an optional icon button at each side and the caption between them.
// A side without an icon keeps an empty 24-wide box. The caption's box leaves the wider side's
// width at both ends, so it stays centred when only one side has an icon; a caption too long for
// that takes all the room between the sides and wraps onto a second line before it is elided.
CorvaneView {
    id: root
    modelType: "TopBarModel"
    property var leftAction: function () {}
    property int leftIcon: 0
    property color leftIconColor: CorvaneTheme.primaryText
    property real leftIconSize: 24
    property var rightAction: function () {}
    property int rightIcon: 0
    property color rightIconColor: CorvaneTheme.secondaryText
    property real rightIconSize: 24
    property string title
    property real windowWidth: Window.width
    readonly property TopBarModel bar: model
    readonly property real sidePadding: bar ? bar.sidePadding(windowWidth) : 16

    implicitWidth: 390
    implicitHeight: Math.max(40, caption.implicitHeight) + (bar ? bar.bottomPadding(windowWidth) : 24)

    component Side: Item {
        id: side
        property int glyph: 0
        property color iconColor
        property real iconSize: 24
        property bool hovered: false
        property var action
        signal pointerInside(bool inside)
        width: glyph !== 0 ? 40 : 24
        height: 40
        Rectangle {
            anchors.fill: parent
            visible: side.glyph !== 0
            radius: 20
            color: side.hovered ? CorvaneTheme.hover : "transparent"
            CVIcon {
                anchors.centerIn: parent
                glyph: side.glyph
                size: side.iconSize
                color: side.iconColor
                HoverHandler { onHoveredChanged: side.pointerInside(hovered) }
            }
            // Every tap runs the action: the header does not block taps while one runs.
            TapHandler { onTapped: side.action() }
        }
    }

    Item {
        id: row
        x: root.sidePadding
        width: root.width - 2 * root.sidePadding
        height: 40
        readonly property real sideWidth: Math.max(left.width, right.width)
        readonly property bool centred: caption.implicitWidth <= width - 2 * sideWidth
        Side {
            id: left
            objectName: "topBarLeft"
            glyph: root.leftIcon
            iconColor: root.leftIconColor
            iconSize: root.leftIconSize
            hovered: root.bar ? root.bar.leftHovered : false
            action: root.leftAction
            onPointerInside: inside => root.bar.leftHovered = inside
        }
        CVText {
            id: caption
            objectName: "topBarTitle"
            ToastKeepOut.title: true
            x: row.centred ? row.sideWidth : left.width
            width: row.centred ? row.width - 2 * row.sideWidth : row.width - left.width - right.width
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.bar ? root.bar.caption(root.title) : ""
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, { fontSize: root.bar ? root.bar.titleFontSize(root.windowWidth) : 16 })
        }
        Side {
            id: right
            objectName: "topBarRight"
            anchors.right: parent.right
            glyph: root.rightIcon
            iconColor: root.rightIconColor
            iconSize: root.rightIconSize
            hovered: root.bar ? root.bar.rightHovered : false
            action: root.rightAction
            onPointerInside: inside => root.bar.rightHovered = inside
        }
    }
}
