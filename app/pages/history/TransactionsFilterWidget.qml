import QtQuick
import Pelko

// The history filter dialog: "Filter" with "Reset Filters", the Token row (inline chain panel on
// wide windows, a sheet on narrow ones) and the Sent and Received boxes. No apply button: every
// change goes to the page that opened it (`filterTarget`).
CorvaneView {
    id: root
    objectName: "historyFilterDialog"
    modelType: "TransactionsFilterModel"
    property QtObject filterTarget: null
    readonly property TransactionsFilterModel filter: model
    readonly property int rev: filter ? filter.revision : 0
    readonly property bool showTokens: filter ? (rev, filter.showTokens) : false
    // Read on the item: handlers have no Window attached property.
    readonly property real windowWidth: Window.width
    readonly property real windowHeight: Window.height
    readonly property real panelWidth: Math.min(360, windowWidth - 32)
    width: panelWidth + (showTokens ? 12 + 280 : 0)
    height: Math.max(panel.height, showTokens ? tokens.height : 0)

    onFilterChanged: if (filter) filter.attach(filterTarget)
    Component.onCompleted: if (filter) filter.attach(filterTarget)
    TapHandler { onTapped: root.unfocus() }

    Rectangle {
        id: panel
        objectName: "filterPanel"
        width: root.panelWidth
        height: content.height + 32
        radius: 12
        color: CorvaneTheme.secondaryBackground

        Column {
            id: content
            x: 20
            y: 16
            width: panel.width - 40
            spacing: 12

            Item {
                width: content.width
                height: 32
                CVText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Filter"
                    style: CorvaneTheme.override(CorvaneTheme.titleSmall, { fontSize: 18 })
                }
                CVText {
                    id: resetLink
                    objectName: "filterReset"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Reset Filters"
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    TapHandler { onTapped: root.filter.reset() }
                }
            }
            Rectangle { width: content.width; height: 1; color: CorvaneTheme.lineColor }
            Item {
                objectName: "filterToken"
                width: content.width
                height: 32
                CVText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Token"
                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500 })
                }
                CVIcon { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; glyph: 0xF054; size: 16; color: CorvaneTheme.secondaryText }
                TapHandler { onTapped: root.filter.tapToken(root.windowWidth) }
            }
            Rectangle { width: content.width; height: 1; color: CorvaneTheme.lineColor }
            Item {
                width: content.width
                height: 32
                CVText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Categories"
                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500 })
                }
                CVIcon { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; glyph: 0xF078; size: 14; color: CorvaneTheme.secondaryText }
            }
            CorvaneCheckboxGroup {
                objectName: "filterCategories"
                width: content.width
                options: ["Sent", "Received"]
                controller: root.filter ? (root.rev, root.filter.checkboxController) : null
                textStyle: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.primaryText })
                unselectedTextStyle: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
                onChanged: values => root.filter.categoriesChanged(values)
            }
        }
    }

    Rectangle {
        id: tokens
        objectName: "filterTokensPanel"
        visible: root.showTokens
        x: panel.width + 12
        width: 280
        height: Math.min(root.windowHeight * 0.8, 520)
        radius: 12
        color: CorvaneTheme.secondaryBackground
        clip: true
        WrapWithModel {
            anchors.fill: parent
            model: root.filter ? root.filter.selectTokensModel : null
            SelectTokensWidget {
                objectName: "filterTokensList"
                showTopBar: false
                searchHint: "Search Token"
            }
        }
    }
}
