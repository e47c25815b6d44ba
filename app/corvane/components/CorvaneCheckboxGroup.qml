import QtQuick
import Pelko

// Options with a checkbox each; the ticked ones live in `controller`. `changed` reports every
// change of the ticked list (in the order the user ticked the options).
CorvaneView {
    id: root
    modelType: "CorvaneCheckboxGroupModel"
    viewName: "CorvaneCheckboxGroup"
    property var options: []
    property FormFieldController controller: null
    property var textStyle: CorvaneTheme.bodyMedium
    property var unselectedTextStyle: CorvaneTheme.bodyMedium
    property color activeColor: CorvaneTheme.primary
    property color checkColor: "white"
    property real checkboxBorderRadius: 4
    property color checkboxBorderColor: CorvaneTheme.primary
    property bool initialized: true
    readonly property CorvaneCheckboxGroupModel group: model
    signal changed(var values)

    implicitWidth: 240
    implicitHeight: list.implicitHeight

    Binding { target: root.group; property: "controller"; value: root.controller; when: root.group !== null }
    Connections {
        target: root.group
        function onSelectionChanged(values) { root.changed(values); }
    }
    onFirstFrame: group.reportInitial(initialized)

    Column {
        id: list
        width: root.width
        Repeater {
            model: root.options
            delegate: Item {
                id: row
                required property string modelData
                required property int index
                readonly property bool ticked: root.group ? (root.group.revision, root.group.isTicked(modelData)) : false
                objectName: "option_" + index
                width: list.width
                height: Math.max(32, label.implicitHeight)
                Rectangle {
                    id: box
                    objectName: "box"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: root.checkboxBorderRadius
                    color: row.ticked ? root.activeColor : "transparent"
                    border.width: row.ticked ? 0 : 2
                    border.color: root.checkboxBorderColor
                    CVIcon {
                        anchors.centerIn: parent
                        visible: row.ticked
                        glyph: 0xF00C
                        size: 14
                        color: root.checkColor
                    }
                }
                CVText {
                    id: label
                    objectName: "label"
                    anchors.left: box.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: row.modelData
                    style: row.ticked ? root.textStyle : root.unselectedTextStyle
                }
                TapHandler { onTapped: root.group.toggle(row.modelData, !row.ticked) }
            }
        }
    }
}
