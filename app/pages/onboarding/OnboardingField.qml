import QtQuick
import QtQuick.Controls.Basic
import Pelko

// A one-line field of the onboarding pages over a model's text controller and focus node: an
// optional eye toggle for obscured texts and the error border with its soft glow.
Rectangle {
    id: root
    property CVTextController controller
    property CVFocusNode focusNode
    property string hint
    property bool obscurable: false
    property bool shown: true
    property bool hasError: false
    signal edited(string text)
    signal submitted()
    signal eyeToggled()
    readonly property alias field: input

    implicitHeight: 48
    radius: 12
    color: CorvaneTheme.secondaryBackground
    border.width: hasError ? 1 : 0
    border.color: CorvaneTheme.error

    Rectangle {
        // the glow
        visible: root.hasError
        anchors.fill: parent
        anchors.margins: -4
        radius: root.radius + 4
        color: "#32ED4B9E"
        z: -1
    }

    // The field covers the whole box (less the eye), so a press anywhere on the box lands in it.
    TextField {
        id: input
        objectName: root.objectName + "Input"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: eye.visible ? eye.left : parent.right
        leftPadding: 16
        rightPadding: eye.visible ? 0 : 16
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        font: CorvaneTheme.bodyMedium.font
        color: CorvaneTheme.primaryText
        placeholderText: root.hint
        placeholderTextColor: CorvaneTheme.secondaryText
        selectionColor: CorvaneTheme.primary
        background: null
        echoMode: root.obscurable && !root.shown ? TextInput.Password : TextInput.Normal
        text: root.controller ? root.controller.text : ""
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
        onActiveFocusChanged: if (root.focusNode) root.focusNode.hasFocus = activeFocus
        Connections {
            target: root.focusNode
            function onFocusRequested() { input.forceActiveFocus(); }
            function onUnfocusRequested() { input.focus = false; }
        }
    }
    // The eye takes the rest of the box: its icon where it always was, its press area to the edge.
    Item {
        id: eye
        objectName: root.objectName + "Eye"
        visible: root.obscurable
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 48
        CVIcon {
            anchors.centerIn: parent
            glyph: root.shown ? 0xE8F4 : 0xE8F5
            size: 20
            color: CorvaneTheme.secondaryText
        }
        TapHandler { onTapped: root.eyeToggled() }
    }
}
