import QtQuick
import Pelko

// The coin picker: header with a back button, search field, the "Balance" sort header while
// unlocked, and the coin rows. It reports the tapped coin and the back button; closing is the
// caller's work. `chains` is the handle of the offered coins.
CorvaneView {
    id: root
    modelType: "SelectCoinModel"
    property var chains
    property string title
    property string searchHint
    // For QML callers; C++ owners give the model its callbacks.
    property var selectAction: function (chain) {}
    property var closeAction: function () {}
    readonly property SelectCoinModel picker: model
    implicitWidth: 390
    implicitHeight: 600

    onChainsChanged: if (picker) picker.setChainsHandle(chains)
    onPickerChanged: if (picker) picker.setChainsHandle(chains)
    Connections {
        target: root.picker
        function onCoinSelected(chain) { root.selectAction(chain); }
        function onCloseRequested() { root.closeAction(); }
    }

    // Only the two top corners are rounded: the rounded rectangle runs on below the clip.
    Item {
        id: panel
        anchors.fill: parent
        anchors.topMargin: 24
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: CorvaneTheme.primaryBackground
        }

        Column {
            id: top
            width: parent.width
            WrapWithModel {
                width: parent.width
                model: root.picker ? root.picker.topBarModel : null
                TopBarWidget {
                    objectName: "pickerHeader"
                    leftIcon: 0xF053
                    leftIconColor: CorvaneTheme.primaryText
                    leftIconSize: 24
                    leftAction: function () { root.picker.close(); }
                    rightAction: function () {}
                    title: root.title
                }
            }
            Item {
                width: parent.width
                height: search.height + 24
                WrapWithModel {
                    id: search
                    x: 16
                    width: parent.width - 32
                    model: root.picker ? root.picker.searchBarModel : null
                    updateOnChange: true
                    SearchBarWidget { objectName: "pickerSearch"; hint: root.searchHint }
                }
            }
            Item {
                objectName: "balanceHeader"
                visible: root.picker ? root.picker.isUnlocked : false
                width: parent.width
                height: visible ? balanceRow.height : 0
                Row {
                    id: balanceRow
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    spacing: 4
                    CVText {
                        id: balanceText
                        objectName: "balanceHeaderText"
                        text: "Balance"
                        style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    }
                    CVIcon {
                        objectName: "balanceArrow"
                        y: 2
                        glyph: root.picker ? root.picker.sortGlyph : 0xE90B
                        size: 9
                        color: CorvaneTheme.secondaryText
                    }
                    TapHandler { onTapped: root.picker.flipSort() }
                }
            }
            Rectangle {
                objectName: "pickerDivider"
                visible: list.count > 0
                width: parent.width
                height: visible ? 1 : 0
                color: CorvaneTheme.lineColor
            }
        }

        ListView {
            id: list
            objectName: "pickerList"
            anchors.top: top.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.picker ? root.picker.coins : null
            delegate: Item {
                required property int index
                required property var chain
                required property var account
                required property string rowKey
                objectName: rowKey
                width: ListView.view.width
                height: row.implicitHeight
                CoinItemWidget {
                    id: row
                    width: parent.width
                    chain: parent.chain
                    account: parent.account
                }
                TapHandler { onTapped: root.picker.select(parent.index) }
            }
        }
        EmptyListWidget {
            objectName: "pickerEmpty"
            visible: list.count === 0
            anchors.top: top.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            text: "No assets available."
            spacing: 24
            alignTop: false
        }
    }
}
