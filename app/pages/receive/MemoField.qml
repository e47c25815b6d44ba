import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The memo field of the memo sheet and the desktop memo form: filled, no border, hint "Memo", the
// send key. It cuts nothing: its model refuses a memo over the memo rule's length with a warning.
Rectangle {
    id: root
    property CVTextController controller
    property CVFocusNode focusNode
    signal edited(string text)
    signal submitted()
    readonly property alias field: input
    implicitHeight: 52
    radius: 12
    color: CorvaneTheme.secondaryBackground

    // The whole box takes a press.
    TextField {
        id: input
        objectName: root.objectName + "Input"
        anchors.fill: parent
        leftPadding: 16
        rightPadding: 16
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        font: CorvaneTheme.bodyMedium.font
        color: CorvaneTheme.primaryText
        placeholderText: "Memo"
        placeholderTextColor: CorvaneTheme.secondaryText
        selectionColor: CorvaneTheme.primary
        background: null
        EnterKey.type: Qt.EnterKeySend
        text: root.controller ? root.controller.text : ""
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
        onActiveFocusChanged: if (root.focusNode) root.focusNode.hasFocus = activeFocus
        Connections {
            target: root.controller
            // A text set by the model (an initial memo) leaves the cursor at its end.
            function onTextChanged() { if (input.text === root.controller.text) input.cursorPosition = input.length; }
        }
        Connections {
            target: root.focusNode
            function onFocusRequested() { input.forceActiveFocus(); }
            function onUnfocusRequested() { input.focus = false; }
        }
    }
}
