import QtQuick
import Pelko

// The read-only currency list: a search field that filters nothing, a line, every currency
// unticked and without a tap action.
CorvaneView {
    id: root
    modelType: "SetCurrencyFiatOptionModel"
    readonly property SetCurrencyFiatOptionModel option: model
    implicitWidth: 390

    Column {
        id: head
        width: root.width
        WrapWithModel {
            width: head.width
            height: topBar.implicitHeight
            model: root.option ? root.option.topBarModel : null
            TopBarWidget {
                id: topBar
                objectName: "fiatOptionTopBar"
                width: head.width
                title: "Set Currency (Fiat)"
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
            model: root.option ? root.option.searchBarModel : null
            SearchBarWidget { objectName: "fiatOptionSearch"; width: head.width; hint: "Search" }
        }
        Item { width: 1; height: 8 }
        Rectangle { width: head.width; height: 1; color: CorvaneTheme.lineColor }
    }
    Flickable {
        id: list
        objectName: "fiatOptionList"
        y: head.height
        width: root.width
        height: Math.max(0, root.height - y)
        clip: true
        contentWidth: width
        contentHeight: listColumn.height
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: listColumn
            width: parent.width
            Repeater {
                model: root.option ? root.option.rows : []
                FiatCurrencyRowWidget {
                    required property var modelData
                    objectName: "fiatOptionRow" + modelData.abbreviation
                    width: list.width
                    currencyAbbreviature: modelData.abbreviation
                    currencyName: modelData.name
                    flagCode: modelData.flagCode
                    isSelected: false
                }
            }
        }
    }
}
