import QtQuick
import Pelko

// The sort menu of both homes: a raised card of sort keys; a choice stores the key and closes.
CorvaneView {
    id: root
    objectName: "sortMenu"
    modelType: "HomeAssetsFilterModel"
    readonly property HomeAssetsFilterModel menu: model
    signal chosen()
    implicitWidth: 180
    implicitHeight: column.implicitHeight + 12

    Connections {
        target: root.menu
        function onChosen() { root.chosen(); }
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.hover
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }
    TapHandler { onTapped: root.unfocus() }
    Column {
        id: column
        x: 6
        y: 6
        width: root.width - 12
        Repeater {
            model: root.menu ? root.menu.items : []
            delegate: Rectangle {
                required property var modelData
                objectName: "sortItem_" + modelData.key
                width: column.width
                height: 36
                radius: 8
                color: root.menu && root.menu.hoveredItem === modelData.number ? CorvaneTheme.primaryBackground : CorvaneTheme.hover
                Behavior on color { ColorAnimation { duration: 200 } }
                CVText {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    style: CorvaneTheme.bodyLarge
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onContainsMouseChanged: if (root.menu) root.menu.hoveredItem = containsMouse ? modelData.number : 0
                    onClicked: root.menu.choose(modelData.key)
                }
            }
        }
    }
}
