import QtQuick
import Pelko

// The phone coin details: name and favourite star, logo, the balance with its coin/fiat switch,
// Send, Receive and Swap, the price with its change, the period chips and the chart, and the
// movements; pull down to refresh. Nothing shows until the coin handed over is taken.
CVPage {
    id: page
    objectName: "coinDetailsPage"
    modelType: "CoinDetailsModel"
    readonly property CoinDetailsModel coin: model
    readonly property int rev: coin ? coin.revision : 0
    readonly property bool shown: coin ? (rev, coin.hasChain) : false
    onFirstFrame: { coin.start(); coin.refresh(); }

    // Pulling past this distance refreshes.
    readonly property real pullDistance: 70
    property bool pullRefreshing: false

    Flickable {
        id: flick
        objectName: "coinScroll"
        visible: page.shown
        y: page.coin ? (page.rev, page.coin.pageTopMargin) : 0
        width: page.width
        height: page.height - y - bottomNav.height
        contentWidth: width
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: {
            if (contentY < -page.pullDistance && !page.pullRefreshing) {
                page.pullRefreshing = true;
                page.coin.pullRefresh().then(function () { page.pullRefreshing = false; });
            }
        }

        CVSpinner {
            objectName: "pullIndicator"
            visible: page.pullRefreshing || flick.contentY < -20
            x: (page.width - width) / 2
            y: -40
            width: 24
            height: 24
            color: CorvaneTheme.primary
        }

        Column {
            id: content
            x: 16
            width: page.width - 32
            spacing: 16

            // Back, name, star.
            Item {
                width: content.width
                height: 40
                Rectangle {
                    objectName: "coinBack"
                    width: 40
                    height: 40
                    radius: 20
                    color: page.coin && (page.rev, page.coin.backHovered) ? CorvaneTheme.hover : CorvaneTheme.secondaryBackground
                    CVIcon { anchors.centerIn: parent; glyph: 0xF053; size: 18 }
                    HoverHandler { onHoveredChanged: if (page.coin) page.coin.backHovered = hovered }
                    TapHandler { onTapped: page.coin.back() }
                }
                CVText {
                    objectName: "coinTitle"
                    ToastKeepOut.title: true
                    anchors.centerIn: parent
                    width: parent.width - 112
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: page.coin ? (page.rev, page.coin.title) : ""
                    style: CorvaneTheme.titleLarge
                }
                Rectangle {
                    objectName: "coinFavorite"
                    anchors.right: parent.right
                    width: 40
                    height: 40
                    radius: 20
                    color: page.coin && (page.rev, page.coin.favoriteHovered) ? CorvaneTheme.hover : CorvaneTheme.secondaryBackground
                    readonly property bool on: page.coin ? (page.rev, page.coin.isFavorite) : false
                    CVIcon {
                        objectName: "coinFavoriteStar"
                        anchors.centerIn: parent
                        glyph: parent.on ? 0xE838 : 0xE83A
                        size: 20
                        color: parent.on ? CorvaneTheme.warning : CorvaneTheme.primaryText
                    }
                    HoverHandler { onHoveredChanged: if (page.coin) page.coin.favoriteHovered = hovered }
                    TapHandler { onTapped: page.coin.toggleFavorite() }
                }
            }

            AssetImg {
                objectName: "coinLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                chain: page.coin ? (page.rev, page.coin.chain) : undefined
                fit: "cover"
            }

            // The balance while the page holds an account.
            Column {
                visible: page.coin ? (page.rev, page.coin.hasAccount) : false
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                CVText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Balance"
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    CVText {
                        id: large
                        objectName: "coinLargeBalance"
                        text: page.coin ? (page.rev, page.coin.largeBalanceText) : ""
                        style: CorvaneTheme.headlineLarge
                    }
                    CorvaneIconButton {
                        objectName: "coinFiatSwitch"
                        anchors.verticalCenter: large.verticalCenter
                        glyph: 0xE8D5
                        iconSize: 16
                        buttonSize: 28
                        borderRadius: 14
                        iconColor: CorvaneTheme.secondaryText
                        action: function () { page.coin.toggleFiat(); }
                    }
                }
                CVText {
                    objectName: "coinSmallBalance"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.coin ? (page.rev, page.coin.smallBalanceText) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
            }

            // Send, Receive and, with providers, Swap: an equal share of the width each.
            Row {
                id: actions
                width: content.width
                readonly property int buttons: page.coin && (page.rev, page.coin.hasSwap) ? 3 : 2
                readonly property bool walletsExist: page.coin ? (page.rev, page.coin.hasWallets) : false
                Repeater {
                    model: [
                        { name: "coinSend", caption: "Send", glyph: 0xE5D8, needsWallet: true },
                        { name: "coinReceive", caption: "Receive", glyph: 0xE5DB, needsWallet: true },
                        { name: "coinSwap", caption: "Swap", glyph: 0xE902, needsWallet: false }
                    ]
                    delegate: Item {
                        required property var modelData
                        required property int index
                        visible: index < actions.buttons
                        width: content.width / actions.buttons
                        height: button.implicitHeight
                        WrapWithModel {
                            anchors.horizontalCenter: parent.horizontalCenter
                            model: page.coin ? [page.coin.pinkBtnWTextModel1, page.coin.pinkBtnWTextModel2,
                                                page.coin.pinkBtnWTextModel3][index] : null
                            PinkBtnWTextWidget {
                                id: button
                                objectName: modelData.name
                                text: modelData.caption
                                icon: modelData.glyph
                                enabled: !modelData.needsWallet || actions.walletsExist
                                action: function () {
                                    switch (index) {
                                    case 0: return page.coin.send();
                                    case 1: return page.coin.receive();
                                    default: return page.coin.swap();
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Price, change, periods and chart, once there are points.
            Column {
                visible: page.coin ? (page.rev, page.coin.chartPointCount > 0) : false
                width: content.width
                spacing: 12
                Column {
                    spacing: 4
                    CVText {
                        objectName: "coinPriceLabel"
                        text: page.coin ? (page.rev, page.coin.priceLabel) : ""
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    }
                    Row {
                        spacing: 10
                        CVText {
                            id: price
                            objectName: "coinPrice"
                            text: page.coin ? (page.rev, page.coin.priceText) : ""
                            style: CorvaneTheme.headlineMedium
                        }
                        CVText {
                            objectName: "coinChange"
                            anchors.baseline: price.baseline
                            text: page.coin ? (page.rev, page.coin.changeText) : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, {
                                color: page.coin && (page.rev, page.coin.changePositive) ? CorvaneTheme.success : CorvaneTheme.error })
                        }
                    }
                }
                CoinPeriodChips {
                    objectName: "coinPeriods"
                    anchors.right: parent.right
                    selected: page.coin ? (page.rev, page.coin.selectedPeriod) : 1
                    onChosen: function (period) { page.coin.choosePeriod(period); }
                }
                CoinPriceChart {
                    width: content.width
                    series: page.coin ? (page.rev, page.coin.chartSeries) : []
                    highest: page.coin ? (page.rev, page.coin.highestText) : ""
                    lowest: page.coin ? (page.rev, page.coin.lowestText) : ""
                    earliest: page.coin ? (page.rev, page.coin.earliestText) : ""
                    latest: page.coin ? (page.rev, page.coin.latestText) : ""
                }
            }

            Column {
                width: content.width
                spacing: 8
                Row {
                    height: 24
                    spacing: 8
                    CVText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Movements"
                        style: CorvaneTheme.titleMedium
                    }
                    HomeRefreshControl {
                        objectName: "movementsBusy"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: busy
                        size: 22
                        busy: page.coin ? (page.rev, page.coin.historyBusy) : false
                    }
                }
                // Neither text reacts to taps.
                Item {
                    visible: page.coin ? (page.rev, page.coin.showsTodayRow) : false
                    width: content.width
                    height: visible ? todayLabel.implicitHeight : 0
                    CVText {
                        id: todayLabel
                        objectName: "coinTodayLabel"
                        text: page.coin && (page.rev, page.coin.showAllTransactions) ? "All" : "Today"
                        style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    }
                    CVText {
                        objectName: "coinViewLabel"
                        anchors.right: parent.right
                        text: page.coin && (page.rev, page.coin.showAllTransactions) ? "View today" : "View all"
                        style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    }
                }
                Rectangle {
                    objectName: "movementsDivider"
                    visible: page.coin ? page.coin.rows.count > 0 : false
                    width: content.width
                    height: 1
                    color: CorvaneTheme.lineColor
                }
                Column {
                    objectName: "movements"
                    x: -16
                    width: page.width
                    Repeater {
                        model: page.coin ? page.coin.rows : null
                        delegate: CoinTransactionItemWidget {
                            required property string rowKey
                            required transaction
                            objectName: rowKey
                            // A notice over the only movement hides all there is to read.
                            ToastKeepOut.next: page.coin ? page.coin.rows.count === 1 : false
                            width: page.width
                            showDivider: true
                        }
                    }
                }
                EmptyListWidget {
                    objectName: "movementsEmpty"
                    visible: page.coin ? page.coin.rows.count === 0 : false
                    width: content.width
                    height: visible ? 80 : 0
                    spacing: 24
                    text: page.coin ? (page.rev, page.coin.emptyText) : ""
                }
            }
        }
    }

    Rectangle {
        visible: page.shown
        anchors.fill: bottomNav
        color: CorvaneTheme.primaryBackground
    }
    WrapWithModel {
        id: bottomNav
        visible: page.shown
        y: page.height - height
        width: page.width
        height: 57
        model: page.coin ? page.coin.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 0 }
    }
}
