import QtQuick
import Pelko

// "Manage crypto": a panel at most 440 wide with a search field over every offered asset, each
// with its switch. In a wide window the settings show this panel itself in a dialog 592 high.
CorvaneView {
    id: root
    objectName: "manageCryptoPanel"
    modelType: "ManageCryptoComponentModel"
    readonly property ManageCryptoComponentModel chooser: model
    readonly property var shownRows: chooser ? chooser.rows.filter(r => r.shown) : []
    implicitWidth: 440
    implicitHeight: 592

    onFirstFrame: refresh()

    Rectangle {
        id: panel
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, 440)
        height: root.height
        radius: 12
        clip: true
        color: CorvaneTheme.primaryBackground

        Column {
            id: head
            x: 16
            y: 24
            width: panel.width - 32
            WrapWithModel {
                width: head.width
                height: topBar.implicitHeight
                model: root.chooser ? root.chooser.topBarModel : null
                TopBarWidget {
                    id: topBar
                    objectName: "manageTopBar"
                    width: head.width
                    title: "Manage crypto"
                    leftIcon: 0xF053
                    leftAction: function () {
                        if (Window.width >= 767)
                            CVRouter.pop();
                        else
                            CVRouter.safePop();
                    }
                }
            }
            WrapWithModel {
                width: head.width
                height: 36
                model: root.chooser ? root.chooser.searchBarModel : null
                updateOnChange: true
                onUpdate: root.refresh()
                SearchBarWidget { objectName: "manageSearch"; width: head.width; hint: "search" }
            }
            Item { width: 1; height: 8 }
            Rectangle { width: head.width; height: 1; color: CorvaneTheme.lineColor }
        }
        Flickable {
            id: list
            objectName: "manageList"
            x: 16
            y: head.y + head.height
            width: panel.width - 32
            height: Math.max(0, panel.height - y - 12)
            clip: true
            contentWidth: width
            contentHeight: listColumn.height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: listColumn
                width: parent.width
                Repeater {
                    model: root.shownRows
                    ManageCryptoRowWidget {
                        required property var modelData
                        objectName: "manageRow" + modelData.key
                        width: list.width
                        chain: modelData.chain
                        index: modelData.index
                    }
                }
            }
        }
    }
}
