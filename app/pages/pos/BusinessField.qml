import QtQuick
import QtQuick.Controls.Basic
import Pelko

// One part of the business information form: label, explanation, a filled single-line field and,
// while the card last drew it with text, "Save" and "Cancel", which only log.
Column {
    id: root
    property string label
    property string explanation
    property CVTextController controller
    property CVFocusNode focusNode
    property bool showActions: false
    property color fieldColor: CorvaneTheme.primaryBackground
    signal edited(string text)
    signal pressed()
    spacing: 8

    CVText {
        objectName: root.objectName + "Label"
        width: root.width
        text: root.label
        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { fontWeight: 500 })
    }
    CVText {
        width: root.width
        wrapMode: Text.Wrap
        text: root.explanation
        style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
    }
    Rectangle {
        width: root.width
        height: 40
        radius: 8
        color: root.fieldColor
        border.width: input.activeFocus ? 1 : 0
        border.color: CorvaneTheme.primary
        TextField {
            id: input
            objectName: root.objectName + "Input"
            anchors.fill: parent
            leftPadding: 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            font: CorvaneTheme.bodyMedium.font
            color: CorvaneTheme.primaryText
            placeholderText: "Enter Name"
            placeholderTextColor: CorvaneTheme.secondaryText
            selectionColor: CorvaneTheme.primary
            background: null
            text: root.controller ? root.controller.text : ""
            onTextEdited: root.edited(text)
            onActiveFocusChanged: if (root.focusNode) root.focusNode.hasFocus = activeFocus
            Connections {
                target: root.focusNode
                function onFocusRequested() { input.forceActiveFocus(); }
                function onUnfocusRequested() { input.focus = false; }
            }
        }
    }
    Row {
        visible: root.showActions
        spacing: 12
        CVButtonWidget {
            objectName: root.objectName + "Save"
            text: "Save"
            showLoadingIndicator: false
            options: CVButtonOptions {
                width: 120; height: 36; borderRadius: 8
                color: CorvaneTheme.primary
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
            action: function () { root.pressed(); }
        }
        CVButtonWidget {
            objectName: root.objectName + "Cancel"
            text: "Cancel"
            showLoadingIndicator: false
            options: CVButtonOptions {
                width: 120; height: 36; borderRadius: 8
                color: CorvaneTheme.secondaryBackground
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall,
                                                 { color: CorvaneTheme.dark ? "white" : CorvaneTheme.primaryText })
            }
            action: function () { root.pressed(); }
        }
    }
}
