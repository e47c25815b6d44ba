import QtQuick
import Pelko

// One asset of the desktop table: logo, star, name and abbreviation; while unlocked with an account
// the value, amount and a refresh control; price and change; 24-hour volume; the 7-day chart the
// row loads itself; the menu button. The page hands the model down and opens the details on a tap.
CorvaneView {
    id: root
    modelType: "HomeDesktopAssetModel"
    property var chain
    property var account
    property bool hideBalance: false
    property bool isPositive: true
    property bool unlocked: false
    property bool walletsExist: false
    property int pageRevision: 0
    // The widths of the six columns (asset, holding, price, volume, chart, menu), set by the page so
    // that its header lines up; the holding column is 0 wide while locked.
    property var columnWidths: [160, 120, 120, 120, 280, 80]
    readonly property HomeDesktopAssetModel row: model
    readonly property int rev: pageRevision + (row ? row.revision : 0)
    readonly property bool hasAccount: account !== undefined && account !== null
    implicitWidth: 1000
    implicitHeight: 64
    onFirstFrame: if (row) row.loadChart(chain)

    // Whether a point of the row lies on one of its own buttons (the page's row tap skips those).
    function onControl(p) {
        for (const c of [refresh, more]) {
            if (c.visible && c.contains(c.mapFromItem(root, p.x, p.y)))
                return true;
        }
        return false;
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        border.width: 1
        border.color: root.row && root.row.isHovered ? CorvaneTheme.primary : CorvaneTheme.lineColor
        color: "transparent"
        Behavior on border.color { ColorAnimation { duration: 200 } }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 11
            color: CorvaneTheme.secondaryBackground
            opacity: root.row ? (root.rev, root.row.backgroundOpacity(root.account, root.hideBalance)) : 0.3
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }
    // Hovered only while nothing covers the row: under a dialog the page is disabled, gets no hover
    // events, and would keep the highlight of the pointer that opened the dialog.
    readonly property bool highlighted: hover.hovered && enabled
    onHighlightedChanged: if (row) row.isHovered = highlighted
    HoverHandler { id: hover }

    Row {
        x: 12
        height: root.height

        // Asset
        Item {
            width: root.columnWidths[0]
            height: parent.height
            AssetImg {
                id: logo
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                chain: root.chain
                fit: "cover"
            }
            Column {
                id: names
                anchors.left: logo.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Row {
                    spacing: 4
                    CVIcon {
                        id: star
                        objectName: "assetStar"
                        visible: root.row ? (root.rev, root.row.isFavorite(root.chain)) : false
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xE838
                        size: 13
                        color: CorvaneTheme.warning
                    }
                    CVText {
                        objectName: "assetName"
                        text: root.row ? (root.rev, root.row.nameText(root.chain)) : ""
                        style: CorvaneTheme.titleSmall
                        // A long name ends in "…" in a narrow window instead of running into the next column.
                        width: Math.min(implicitWidth, names.width - (star.visible ? star.width + 4 : 0) - 8)
                        elide: Text.ElideRight
                    }
                }
                CVText {
                    width: Math.min(implicitWidth, names.width - 8)
                    elide: Text.ElideRight
                    text: root.row ? (root.rev, root.row.abbreviationText(root.chain)) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
            }
        }
        // Holding: the figures shrink to fit rather than lose digits; the refresh icons of all rows
        // stand in one column at its end.
        Item {
            id: holding
            visible: root.unlocked
            width: root.unlocked ? root.columnWidths[1] : 0
            height: parent.height
            Column {
                visible: root.hasAccount
                width: Math.max(0, holding.width - refresh.width - 16)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                CVText {
                    id: value
                    width: parent.width
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    objectName: "assetValue"
                    text: root.row && root.hasAccount ? (root.rev, root.row.valueText(root.chain, root.account, root.hideBalance)) : ""
                    style: CorvaneTheme.titleSmall
                }
                CVText {
                    id: amount
                    width: parent.width
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    objectName: "assetAmount"
                    text: root.row && root.hasAccount ? (root.rev, root.row.amountText(root.chain, root.account, root.hideBalance)) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
            }
            HomeRefreshControl {
                id: refresh
                objectName: "assetRefresh"
                visible: root.hasAccount
                x: holding.width - width - 8
                anchors.verticalCenter: parent.verticalCenter
                size: 26
                iconSize: 14
                busy: root.row ? (root.rev, root.row.isUpdatingBalances) : false
                action: function () { return root.row.refreshBalance(root.chain); }
            }
        }
        // Price
        Column {
            width: root.columnWidths[2]
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            CVText {
                objectName: "assetPrice"
                width: parent.width - 8
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                text: root.row ? (root.rev, root.row.priceText(root.chain)) : ""
                style: CorvaneTheme.titleSmall
            }
            CVText {
                objectName: "assetChange"
                width: parent.width - 8
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                text: root.row ? (root.rev, root.row.changeText(root.chain)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, {
                    color: !(root.row && (root.rev, root.row.changeKnown(root.chain))) ? CorvaneTheme.secondaryText
                         : root.isPositive ? CorvaneTheme.success : CorvaneTheme.error })
            }
        }
        // Volume
        Column {
            width: root.columnWidths[3]
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            CVText {
                objectName: "assetVolume"
                width: parent.width - 8
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                text: root.row ? (root.rev, root.row.volumeText(root.chain)) : ""
                style: CorvaneTheme.titleSmall
            }
            CVText {
                text: "24 HRS"
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }
        // 7-day chart
        Item {
            width: root.columnWidths[4]
            height: parent.height
            CorvaneLineChart {
                objectName: "assetChart"
                visible: root.row ? root.row.chartPointCount > 0 : false
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 16
                height: 40
                series: root.row ? root.row.chartSeries : []
                backgroundColor: "transparent"
                enableTooltip: false
                showBorder: false
            }
        }
        // Menu
        Item {
            width: root.columnWidths[5]
            height: parent.height
            CorvaneIconButton {
                id: more
                objectName: "assetMore"
                visible: root.walletsExist
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE5D4
                iconSize: 16
                buttonSize: 32
                borderRadius: 16
                fillColor: CorvaneTheme.secondaryBackground
                action: function () {
                    const p = more.mapToItem(null, more.width / 2, more.height / 2);
                    root.row.openMenu(root.chain, root.hasAccount ? root.row.menuBalance(root.account) : undefined, p.x, p.y);
                }
            }
        }
    }
}
