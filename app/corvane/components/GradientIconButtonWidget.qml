import QtQuick
import Pelko

// A side-menu button: 48 wide, or 152 with its caption; the selected one carries the gradient.
CorvaneView {
    id: root
    modelType: "GradientIconButtonModel"
    property var action: function () {}
    property bool isSelected: false
    property int glyph: 0
    property color selectedIconColor: "white"
    property color iconColor: CorvaneTheme.secondaryText
    property real iconSize: 16
    property bool showText: false
    property string text
    readonly property GradientIconButtonModel button: model
    readonly property bool captionShown: button ? button.showText : false

    Binding { target: root.button; property: "showText"; value: root.showText; when: root.button !== null }

    // The implicit width animates, so a WrapWithModel around the button follows it.
    implicitWidth: button ? button.buttonWidth(captionShown) : 48
    implicitHeight: 40
    Behavior on implicitWidth { NumberAnimation { duration: 100; easing.type: Easing.Linear } }
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 4
        visible: !root.isSelected
        color: root.button && (root.button.revision, root.button.showsHoverFill(root.isSelected)) ? CorvaneTheme.hover : "transparent"
    }
    Rectangle {
        objectName: "gradientFill"
        anchors.fill: parent
        radius: 4
        visible: root.isSelected
        // From the top end corner to the bottom start corner.
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FFF02A5F" }
            GradientStop { position: 1; color: "#FFF75565" }
        }
    }
    Row {
        id: content
        height: parent.height
        Item {
            width: 48
            height: 40
            CVIcon {
                anchors.centerIn: parent
                glyph: root.glyph
                size: root.iconSize
                color: root.isSelected ? root.selectedIconColor : root.iconColor
            }
        }
        CVText {
            objectName: "menuCaption"
            visible: root.captionShown
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 16
            text: root.button ? root.button.caption(root.text) : ""
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, {
                color: root.isSelected ? "white" : CorvaneTheme.secondaryText, fontSize: 14, fontWeight: 500 })
            opacity: root.button && root.button.captionOpaque ? 1 : 0
            Behavior on opacity {
                enabled: root.captionShown
                NumberAnimation { duration: 50; easing.type: Easing.InQuad }
            }
        }
        HoverHandler {
            // A selected button takes no hover; a leave always counts, so none is left behind.
            onHoveredChanged: if (!root.isSelected || !hovered) root.button.hovered = hovered
        }
    }
    TapHandler { onTapped: root.action() }
}
