import QtQuick
import Pelko

// The per-asset menu: Send, Receive and Copy Address for one asset. Copy Address closes it
// (`closeRequested`); Send and Receive leave it open under what they open.
CorvaneView {
    id: root
    objectName: "assetMenu"
    modelType: "HomeAssetTokenOptionsModel"
    property var chain
    // The row's balance, undefined when the row has no account.
    property var balance
    readonly property HomeAssetTokenOptionsModel menu: model
    readonly property real windowWidth: Window.width
    signal closeRequested()
    implicitWidth: 180
    implicitHeight: column.implicitHeight + 12

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.hover
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }
    Column {
        id: column
        x: 6
        y: 6
        width: root.width - 12
        Repeater {
            model: [
                { number: 1, name: "assetMenuSend", glyph: 0xE5D8, caption: "Send" },
                { number: 2, name: "assetMenuReceive", glyph: 0xE5DB, caption: "Receive" },
                { number: 3, name: "assetMenuCopy", glyph: 0xF0C5, caption: "Copy Address" }
            ]
            delegate: Rectangle {
                required property var modelData
                objectName: modelData.name
                width: column.width
                height: 38
                radius: 8
                color: root.menu && root.menu.hoveredItem === modelData.number ? CorvaneTheme.primaryBackground : CorvaneTheme.hover
                Behavior on color { ColorAnimation { duration: 200 } }
                Row {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: modelData.glyph; size: 16 }
                    CVText { anchors.verticalCenter: parent.verticalCenter; text: modelData.caption; style: CorvaneTheme.bodyLarge }
                }
                // A mouse area, not a handler: it takes the press, so nothing under the menu sees it.
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onContainsMouseChanged: if (root.menu) root.menu.hoveredItem = containsMouse ? modelData.number : 0
                    onClicked: {
                        if (modelData.number === 1)
                            root.menu.send(root.chain, root.balance, root.windowWidth);
                        else if (modelData.number === 2)
                            root.menu.receive(root.chain, root.windowWidth);
                        else {
                            root.menu.copyAddress(root.chain);
                            root.closeRequested();
                        }
                    }
                }
            }
        }
    }
}
