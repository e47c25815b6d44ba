import QtQuick
import Pelko

// The default input or output asset chooser: a search field over every offered asset, the
// wallet's choice ticked. The chooser stays open after a choice.
CorvaneView {
    id: root
    modelType: "DefaultCryptoComponentModel"
    property bool isInput: true
    readonly property DefaultCryptoComponentModel chooser: model
    readonly property var shownRows: chooser ? chooser.rows.filter(r => r.shown) : []
    readonly property real bottomRoom: chooser ? chooser.safePaddingBottom : 0
    implicitWidth: 390
    implicitHeight: list.y + list.contentHeight

    onChooserChanged: if (chooser) chooser.isInput = isInput
    onIsInputChanged: if (chooser) chooser.isInput = isInput
    onFirstFrame: refresh()

    Column {
        id: head
        width: root.width
        WrapWithModel {
            width: head.width
            height: topBar.implicitHeight
            model: root.chooser ? root.chooser.topBarModel : null
            TopBarWidget {
                id: topBar
                objectName: "defaultCryptoTopBar"
                width: head.width
                title: root.chooser ? root.chooser.title : ""
                leftIcon: 0xF053
                leftAction: function () { CVRouter.safePop(); }
            }
        }
        WrapWithModel {
            width: head.width
            height: 36
            model: root.chooser ? root.chooser.searchBarModel : null
            updateOnChange: true
            onUpdate: root.refresh()
            SearchBarWidget { objectName: "defaultCryptoSearch"; width: head.width; hint: "Search" }
        }
        Item { width: 1; height: 8 }
    }
    Flickable {
        id: list
        objectName: "defaultCryptoList"
        y: head.height
        width: root.width
        height: Math.max(0, root.height - y)
        clip: true
        contentWidth: width
        contentHeight: listColumn.height + root.bottomRoom
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: listColumn
            width: parent.width
            Repeater {
                model: root.shownRows
                Item {
                    id: rowItem
                    required property var modelData
                    objectName: "defaultRow" + modelData.key
                    width: list.width
                    height: item.implicitHeight
                    SelectCoinItemWidget {
                        id: item
                        width: rowItem.width
                        chain: rowItem.modelData.chain
                        isSelected: rowItem.modelData.selected
                    }
                    TapHandler { onTapped: root.chooser.choose(rowItem.modelData.key) }
                }
            }
        }
    }
}
