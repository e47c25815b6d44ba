import QtQuick
import Pelko

// A circular action button with its caption below; pink with a white icon under the pointer.
// A disabled button keeps its plain circle and grey icon and ignores taps.
CorvaneView {
    id: root
    modelType: "PinkBtnWTextModel"
    property string text
    property int icon: 0
    property color iconColor: CorvaneTheme.primaryText
    property real iconSize: 20
    property var action: function () {}
    // Item.enabled: false disables the button, its taps and its hover.
    readonly property PinkBtnWTextModel button: model
    implicitWidth: 56
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: 56
        spacing: 8
        Rectangle {
            objectName: "pinkCircle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: 24
            color: root.button && (root.button.revision, root.button.highlighted(root.enabled)) ? CorvaneTheme.primary : CorvaneTheme.secondaryBackground
            Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            HoverHandler {
                onHoveredChanged: if (root.button) root.button.pointerInside(hovered, root.enabled)
            }
            CorvaneIconButton {
                objectName: "pinkButton"
                anchors.fill: parent
                glyph: root.icon
                iconSize: root.iconSize
                iconColor: root.iconColor
                buttonSize: 48
                borderRadius: 100
                borderWidth: 1
                disabledIconColor: "#FF848E9C"
                hoverColor: "#FFF02A5F"
                hoverIconColor: "white"
                action: root.enabled ? root.action : undefined
            }
        }
        CVText {
            objectName: "pinkCaption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.button ? root.button.caption(root.text) : ""
            style: CorvaneTheme.bodySmall
        }
    }
}
