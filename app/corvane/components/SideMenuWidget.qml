import QtQuick
import Pelko

// The desktop menu at the left edge: logo, five menu buttons and, at the foot, the theme button.
// The pointer over the menu widens every button to show its caption.
CorvaneView {
    id: root
    modelType: "SideMenuModel"
    property int selectedIndex: 0
    readonly property SideMenuModel menu: model
    implicitWidth: column.width + 1
    implicitHeight: 800

    HoverHandler {
        onHoveredChanged: if (root.menu) root.menu.menuHovered = hovered
    }
    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
    }
    Item {
        id: column
        width: themeButton.width + 16
        height: root.height
        Column {
            x: 8
            y: 24
            spacing: 4
            Image {
                objectName: "sideMenuLogo"
                width: 48
                height: 48
                source: "qrc:/Pelko/assets/images/logo.svg"
                sourceSize: Qt.size(96, 96)
                fillMode: Image.PreserveAspectCrop
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: root.menu ? root.menu.entries : []
                delegate: WrapWithModel {
                    id: wrap
                    required property var modelData
                    required property int index
                    model: root.menu.buttonModel(index)
                    onUpdate: root.refresh()
                    GradientIconButtonWidget {
                        id: child
                        objectName: "sideMenu_" + wrap.modelData.route
                        isSelected: root.menu.isSelected(wrap.modelData.index, root.selectedIndex)
                        glyph: wrap.modelData.glyph
                        showText: root.menu.menuHovered
                        text: wrap.modelData.caption
                        action: function () { root.menu.navigate(wrap.modelData.route); }
                    }
                }
            }
        }
        WrapWithModel {
            model: root.menu ? root.menu.buttonModel(5) : null
            x: 8
            y: root.height - 24 - 40
            onUpdate: root.refresh()
            GradientIconButtonWidget {
                id: themeButton
                objectName: "sideMenuTheme"
                isSelected: false
                glyph: 0xE3A9
                showText: root.menu ? root.menu.menuHovered : false
                text: root.menu ? root.menu.themeCaption : ""
                action: function () { root.menu.toggleTheme(); }
            }
        }
    }
    Rectangle {
        objectName: "sideMenuLine"
        x: column.width
        width: 1
        height: root.height
        color: CorvaneTheme.lineColor
    }
}
