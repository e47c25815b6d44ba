import QtQuick
import Pelko

// One asset of the phone home: logo, star and abbreviation over price and change; with an account
// the balance over its value and a refresh button; the more button opens the per-asset menu. A tap
// opens the coin details.
CorvaneView {
    id: root
    modelType: "HomeAssetModel"
    property var chain
    property var account
    property bool hideBalance: false
    property bool hideZeroValues: false
    // The page's revision: records change in place, so the texts re-read on every page rebuild.
    property int pageRevision: 0
    readonly property HomeAssetModel row: model
    readonly property int rev: pageRevision + (row ? row.revision : 0)
    readonly property bool hasAccount: account !== undefined && account !== null
    readonly property bool shown: row ? (rev, row.isShown(account, hideZeroValues)) : true
    implicitWidth: 390

    function onControl(p) {
        for (const c of [refresh, more]) {
            if (c.visible && c.contains(c.mapFromItem(block, p.x, p.y)))
                return true;
        }
        return false;
    }
    implicitHeight: (shown ? block.height : 0) + 1

    Rectangle {
        id: block
        visible: root.shown
        width: root.width
        height: 64
        color: root.row && (root.rev, root.row.isFunded(root.account)) ? CorvaneTheme.secondaryBackground : CorvaneTheme.primaryBackground
        TapHandler {
            // The buttons of the row take their own taps.
            onTapped: function (point) { if (!root.onControl(point.position)) root.row.openDetails(root.chain); }
        }

        AssetImg {
            id: logo
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            chain: root.chain
            fit: "cover"
        }
        Column {
            id: texts
            anchors.left: logo.right
            anchors.leftMargin: 12
            anchors.right: ends.left
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Row {
                spacing: 4
                CVIcon {
                    objectName: "assetStar"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE838
                    size: 13
                    color: root.row && (root.rev, root.row.isFavorite(root.chain)) ? CorvaneTheme.warning : CorvaneTheme.secondaryText
                }
                CVText {
                    objectName: "assetAbbreviation"
                    text: root.row ? (root.rev, root.row.abbreviationText(root.chain)) : ""
                    style: CorvaneTheme.titleSmall
                }
            }
            Item {
                width: parent.width
                height: price.height
                CVText {
                    id: price
                    objectName: "assetPrice"
                    text: root.row ? (root.rev, root.row.priceText(root.chain)) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
                CVText {
                    objectName: "assetChange"
                    anchors.right: parent.right
                    text: root.row ? (root.rev, root.row.changeText(root.chain)) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, {
                        color: !(root.row && (root.rev, root.row.changeKnown(root.chain))) ? CorvaneTheme.secondaryText
                             : (root.rev, root.row.changePositive(root.chain)) ? CorvaneTheme.success : CorvaneTheme.error })
                }
            }
        }
        Row {
            id: ends
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Column {
                visible: root.hasAccount
                // A common width keeps the change texts of the rows in one column.
                width: Math.max(implicitWidth, 76)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                CVText {
                    objectName: "assetBalance"
                    anchors.right: parent.right
                    text: root.row && root.hasAccount ? (root.rev, root.row.balanceText(root.account, root.hideBalance)) : ""
                    style: CorvaneTheme.titleSmall
                }
                CVText {
                    objectName: "assetValue"
                    anchors.right: parent.right
                    text: root.row && root.hasAccount ? (root.rev, root.row.valueText(root.chain, root.account, root.hideBalance)) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
            }
            HomeRefreshControl {
                id: refresh
                objectName: "assetRefresh"
                visible: root.hasAccount
                anchors.verticalCenter: parent.verticalCenter
                size: 28
                iconSize: 15
                fillColor: CorvaneTheme.secondaryBackground
                busy: root.row ? (root.rev, root.row.isUpdatingBalances || root.row.isRefreshing) : false
                action: function () { return root.row.refreshBalance(root.chain); }
            }
            CorvaneIconButton {
                id: more
                objectName: "assetMore"
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE5D4
                iconSize: 15
                buttonSize: 28
                borderRadius: 14
                fillColor: CorvaneTheme.secondaryBackground
                action: function () {
                    const p = more.mapToItem(null, more.width / 2, more.height / 2);
                    root.row.openMenu(root.chain, root.row.menuBalance(root.account), p.x, p.y);
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: CorvaneTheme.lineColor
    }
}
