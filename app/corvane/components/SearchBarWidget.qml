import QtQuick
import QtQuick.Controls.Basic
import Pelko

// A pill-shaped search field with a magnifier and a hint; the embedding view reads model.query.
CorvaneView {
    id: root
    modelType: "SearchBarModel"
    property string hint
    readonly property SearchBarModel bar: model
    implicitWidth: 320
    implicitHeight: 36

    Component.onCompleted: if (bar) bar.ensureControllers()

    Rectangle {
        anchors.fill: parent
        radius: 100
        clip: true
        color: CorvaneTheme.secondaryBackground

        CVIcon {
            id: magnifier
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            glyph: 0xE8B6
            size: 16
            color: CorvaneTheme.primary
        }
        // The whole pill takes a press, the magnifier's part included.
        TextField {
            id: field
            objectName: "searchField"
            anchors.fill: parent
            leftPadding: magnifier.x + magnifier.width + 8
            rightPadding: 8
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            font: CorvaneTheme.bodyMedium.font
            color: CorvaneTheme.bodyMedium.color
            placeholderText: root.hint
            placeholderTextColor: CorvaneTheme.secondaryText
            selectionColor: CorvaneTheme.primary
            background: null
            text: root.bar && root.bar.textController ? root.bar.textController.text : ""
            onTextEdited: root.bar.textEdited(text)
            onActiveFocusChanged: if (root.bar && root.bar.focusNode) root.bar.focusNode.hasFocus = activeFocus
            Connections {
                target: root.bar ? root.bar.focusNode : null
                function onFocusRequested() { field.forceActiveFocus(); }
                function onUnfocusRequested() { field.focus = false; }
            }
        }
    }
}
