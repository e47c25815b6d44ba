import QtQuick
import Pelko

// The desktop coin details: the side menu; back, name, favourite star and the connect element;
// the logo with the balance (coin/fiat switch, refresh) and Send, Receive and Swap; the price with
// its change, the period chips and the chart beside the recent transactions. Only the side menu
// shows until the coin handed over is taken.
CVPage {
    id: page
    objectName: "coinDetailsDesktopPage"
    modelType: "CoinDetailsDesktopModel"
    readonly property CoinDetailsDesktopModel coin: model
    readonly property int rev: coin ? coin.revision : 0
    readonly property bool shown: coin ? (rev, coin.hasChain) : false
    readonly property bool hasAccount: coin ? (rev, coin.hasAccount) : false
    onFirstFrame: { coin.start(); coin.refresh(); }

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.coin ? page.coin.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 0 }
    }

    Flickable {
        id: flick
        objectName: "coinScroll"
        visible: page.shown
        x: sideMenu.width
        width: page.width - x
        height: page.height
        contentHeight: content.height + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 32
            y: 32
            width: flick.width - 64
            spacing: 28

            // Back, name and star; the connect element at the end.
            Item {
                width: content.width
                height: 48
                CorvaneIconButton {
                    objectName: "coinBack"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xF053
                    iconSize: 18
                    buttonSize: 40
                    borderRadius: 20
                    fillColor: page.coin && (page.rev, page.coin.backHovered) ? CorvaneTheme.hover : CorvaneTheme.secondaryBackground
                    action: function () { page.coin.back(); }
                    HoverHandler { onHoveredChanged: if (page.coin) page.coin.backHovered = hovered }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 10
                    CVText {
                        id: title
                        objectName: "coinTitle"
                        ToastKeepOut.title: true
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.coin ? (page.rev, page.coin.title) : ""
                        style: CorvaneTheme.headlineMedium
                    }
                    Rectangle {
                        objectName: "coinFavorite"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        radius: 18
                        color: page.coin && (page.rev, page.coin.favoriteHovered) ? CorvaneTheme.hover : "transparent"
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
                // Its flags stay false and its callbacks do nothing here.
                WrapWithModel {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: connect.implicitWidth
                    height: 40
                    model: page.coin ? page.coin.connectOrWalletInfoModel : null
                    onUpdate: page.refresh()
                    ConnectOrWalletInfoWidget { id: connect }
                }
            }

            // Logo and balance; the actions at the end.
            Item {
                width: content.width
                height: Math.max(coinRow.height, actions.height)
                Row {
                    id: coinRow
                    spacing: 20
                    AssetImg {
                        objectName: "coinLogo"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72
                        height: 72
                        chain: page.coin ? (page.rev, page.coin.chain) : undefined
                        fit: "cover"
                    }
                    Column {
                        visible: page.hasAccount
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        CVText {
                            text: "Balance"
                            style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
                        }
                        Row {
                            spacing: 8
                            CVText {
                                id: large
                                objectName: "coinLargeBalance"
                                text: page.coin ? (page.rev, page.coin.largeBalanceText) : ""
                                style: CorvaneTheme.displayLarge
                            }
                            CorvaneIconButton {
                                objectName: "coinFiatSwitch"
                                anchors.verticalCenter: large.verticalCenter
                                glyph: 0xE8D5
                                iconSize: 18
                                buttonSize: 32
                                borderRadius: 16
                                iconColor: CorvaneTheme.secondaryText
                                action: function () { page.coin.toggleFiat(); }
                            }
                            HomeRefreshControl {
                                objectName: "coinRefresh"
                                anchors.verticalCenter: large.verticalCenter
                                size: 32
                                busy: page.coin ? (page.rev, page.coin.refreshBusy) : false
                                action: function () { return page.coin.refreshBalance(); }
                            }
                        }
                        CVText {
                            objectName: "coinSmallBalance"
                            text: page.coin ? (page.rev, page.coin.smallBalanceText) : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
                        }
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    readonly property bool walletsExist: page.coin ? (page.rev, page.coin.hasWallets) : false
                    // Send sits in a tap area of its own: a tap beside the circle (the caption,
                    // the space around) opens the dialog whose back button returns to its asset
                    // list. A tap on the circle is the circle's alone, enabled or not: the dialog
                    // it opens disables the page before this handler hears the same tap.
                    Item {
                        objectName: "coinSendArea"
                        width: sendButton.implicitWidth + 16
                        height: sendButton.implicitHeight + 8
                        WrapWithModel {
                            x: 8
                            y: 4
                            model: page.coin ? page.coin.pinkBtnWTextModel1 : null
                            PinkBtnWTextWidget {
                                id: sendButton
                                objectName: "coinSend"
                                text: "Send"
                                icon: 0xE5D8
                                enabled: actions.walletsExist
                                action: function () { return page.coin.send(); }
                            }
                        }
                        TapHandler {
                            onTapped: function (point) {
                                const p = point.position;
                                const onCircle = p.x >= 8 + (sendButton.width - 48) / 2 && p.x <= 8 + (sendButton.width + 48) / 2
                                                 && p.y >= 4 && p.y <= 52;
                                if (!onCircle)
                                    page.coin.sendFromCaption();
                            }
                        }
                    }
                    WrapWithModel {
                        y: 4
                        model: page.coin ? page.coin.pinkBtnWTextModel2 : null
                        PinkBtnWTextWidget {
                            objectName: "coinReceive"
                            text: "Receive"
                            icon: 0xE5DB
                            enabled: actions.walletsExist
                            action: function () { return page.coin.receive(); }
                        }
                    }
                    WrapWithModel {
                        y: 4
                        visible: page.coin ? (page.rev, page.coin.hasSwap) : false
                        model: page.coin ? page.coin.pinkBtnWTextModel3 : null
                        PinkBtnWTextWidget {
                            objectName: "coinSwap"
                            text: "Swap"
                            icon: 0xE902
                            action: function () { page.coin.swap(); }
                        }
                    }
                }
            }

            // Price and chart on three fifths; the transactions on the rest.
            Row {
                width: content.width
                spacing: 32
                readonly property real share: (width - spacing) / 5
                Column {
                    width: parent.share * 3
                    spacing: 16
                    Item {
                        width: parent.width
                        height: Math.max(priceColumn.height, chips.height)
                        Row {
                            spacing: 14
                            Column {
                                id: priceColumn
                                spacing: 4
                                CVText {
                                    objectName: "coinPriceLabel"
                                    text: page.coin ? (page.rev, page.coin.priceLabel) : ""
                                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
                                }
                                CVText {
                                    id: price
                                    objectName: "coinPrice"
                                    text: page.coin ? (page.rev, page.coin.priceText) : ""
                                    style: CorvaneTheme.headlineLarge
                                }
                            }
                            CVText {
                                objectName: "coinChange"
                                visible: page.coin ? (page.rev, page.coin.chartPointCount > 0) : false
                                anchors.bottom: priceColumn.bottom
                                anchors.bottomMargin: 4
                                text: page.coin ? (page.rev, page.coin.changeText) : ""
                                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, {
                                    color: page.coin && (page.rev, page.coin.changePositive) ? CorvaneTheme.success : CorvaneTheme.error })
                            }
                        }
                        CoinPeriodChips {
                            id: chips
                            objectName: "coinPeriods"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            selected: page.coin ? (page.rev, page.coin.selectedPeriod) : 1
                            onChosen: function (period) { page.coin.choosePeriod(period); }
                        }
                    }
                    CoinPriceChart {
                        visible: page.coin ? (page.rev, page.coin.chartPointCount > 0) : false
                        width: parent.width
                        series: page.coin ? (page.rev, page.coin.chartSeries) : []
                        highest: page.coin ? (page.rev, page.coin.highestText) : ""
                        lowest: page.coin ? (page.rev, page.coin.lowestText) : ""
                        earliest: page.coin ? (page.rev, page.coin.earliestText) : ""
                        latest: page.coin ? (page.rev, page.coin.latestText) : ""
                    }
                }
                Column {
                    visible: page.hasAccount
                    width: parent.share * 2
                    spacing: 12
                    CVText {
                        text: "Recent transactions"
                        style: CorvaneTheme.titleMedium
                    }
                    Rectangle {
                        objectName: "transactionsBox"
                        width: parent.width
                        height: Math.max(list.height, empty.visible ? 96 : 0)
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: page.coin && page.coin.rows.count > 0 ? CorvaneTheme.lineColor : "transparent"
                        clip: true
                        Column {
                            id: list
                            objectName: "transactions"
                            width: parent.width
                            Repeater {
                                model: page.coin ? page.coin.rows : null
                                delegate: CoinTransactionItemWidget {
                                    required property string rowKey
                                    required transaction
                                    objectName: rowKey
                                    // A notice over the only movement hides all there is to read.
                                    ToastKeepOut.next: page.coin ? page.coin.rows.count === 1 : false
                                    width: list.width
                                    showDivider: true
                                }
                            }
                        }
                        EmptyListWidget {
                            id: empty
                            objectName: "transactionsEmpty"
                            visible: page.coin ? page.coin.rows.count === 0 : false
                            width: parent.width
                            height: 96
                            spacing: 24
                            text: page.coin ? (page.rev, page.coin.emptyText) : ""
                        }
                    }
                }
            }
        }
    }
}
