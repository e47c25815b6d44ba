import QtQuick
import Pelko

// "Set Currency (Fiat)": a search field over the built-in currencies, the wallet's one ticked.
// The chooser stays open after a choice.
CorvaneView {
    id: root
    modelType: "SetCurrencyFiatComponentModel"
    readonly property SetCurrencyFiatComponentModel chooser: model
    readonly property var shownRows: chooser ? chooser.rows.filter(r => r.shown) : []
    readonly property real bottomRoom: chooser ? chooser.safePaddingBottom : 0
    implicitWidth: 390
    implicitHeight: list.y + list.contentHeight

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
                objectName: "fiatTopBar"
                width: head.width
                title: "Set Currency (Fiat)"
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
            SearchBarWidget { objectName: "fiatSearch"; width: head.width; hint: "Search" }
        }
        Item { width: 1; height: 8 }
    }
    Flickable {
        id: list
        objectName: "fiatList"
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
                FiatCurrencyRowWidget {
                    required property var modelData
                    objectName: "fiatRow" + modelData.abbreviation
                    width: list.width
                    currencyAbbreviature: modelData.abbreviation
                    currencyName: modelData.name
                    flagCode: modelData.flagCode
                    isSelected: modelData.selected
                    onTapped: root.chooser.choose(modelData.index)
                }
            }
        }
    }
}
