import QtQuick
import Pelko

// One button of the point-of-sale top bar: a pill filled in the brand colour when selected or
// under the pointer. A tap runs `tapAction` and waits for it, with no visual feedback.
CorvaneView {
    id: root
    modelType: "PPTopBarButtonModel"
    property string label
    property bool isSelected: false
    property var tapAction: function () {}
    readonly property PPTopBarButtonModel button: model
    readonly property bool filled: isSelected || (button ? button.isHovered : false)
    property bool _running: false
    implicitWidth: caption.implicitWidth + 32
    implicitHeight: 30

    Rectangle {
        objectName: root.objectName + "Pill"
        anchors.fill: parent
        radius: 6
        color: root.filled ? CorvaneTheme.primary : "transparent"
    }
    CVText {
        id: caption
        objectName: root.objectName + "Label"
        anchors.centerIn: parent
        text: root.button ? root.button.caption(root.label) : root.label
        style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: root.filled ? "white" : CorvaneTheme.primaryText })
    }
    HoverHandler {
        onHoveredChanged: if (root.button) root.button.isHovered = hovered
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (root._running)
                return;
            root._running = true;
            const done = function () { root._running = false; };
            const result = root.tapAction();
            if (result && typeof result.then === "function")
                result.then(done);
            else
                done();
        }
    }
}
