import QtQuick
import QtQuick.Controls
import Pelko

// The desktop home: the side menu; the current wallet, its total (or the connect element) and the
// action buttons; the search and sort; the asset table with the 7-day charts.
CVPage {
    id: page
    objectName: "homeDesktopPage"
    modelType: "HomeDesktopModel"
    readonly property HomeDesktopModel home: model
    readonly property int rev: home ? home.revision : 0
    readonly property bool unlocked: home ? (rev, home.isUnlocked) : false
    readonly property bool walletsExist: home ? (rev, home.hasWallets) : false
    onFirstFrame: { home.start(); home.refresh(); }

    HomeBackRefusal { page: page }

    // The table's columns (asset, holding, price, volume, chart, menu), shared by the header and
    // the rows: each its share of the width, but never less than its figures need (a holding of
    // $1,234,567.89 beside its refresh icon, a price, a compact volume); the chart gives way.
    TextMetrics {
        id: moneyMetrics
        font: CorvaneTheme.titleSmall.font
        text: "$1,234,567.89"
    }
    readonly property var columnWidths: layoutColumns(content.width - 24, unlocked, moneyMetrics.advanceWidth)
    function layoutColumns(width, unlocked, money) {
        const shares = [4, unlocked ? 3 : 0, 3, 3, 7, 2];
        const least = [120, unlocked ? money + 16 + 26 + 8 : 0, money + 8, 72, 0, 36];
        const unit = width / shares.reduce((a, b) => a + b, 0);
        const out = shares.map((share, i) => Math.max(share * unit, least[i]));
        out[4] = Math.max(0, width - out[0] - out[1] - out[2] - out[3] - out[5]);
        return out;
    }

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.home ? page.home.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 0 }
    }

    Flickable {
        id: flick
        objectName: "homeScroll"
        x: sideMenu.width
        width: page.width - x
        height: page.height
        contentHeight: content.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 32
            y: 32
            width: flick.width - 64
            spacing: 20

            // Wallet, total and actions.
            Item {
                width: content.width
                height: Math.max(walletColumn.height, actions.height)
                Column {
                    id: walletColumn
                    spacing: 12
                    // The current-wallet element (the connect element in its home form).
                    ConnectOrWalletInfoWidget {
                        objectName: "currentWalletSlot"
                        visible: page.walletsExist
                        isHomePage: true
                    }
                    // The total while unlocked.
                    Row {
                        visible: page.unlocked
                        spacing: 10
                        CVText {
                            id: total
                            objectName: "homeTotal"
                            text: page.home ? (page.rev, page.home.totalText) : ""
                            style: CorvaneTheme.override(CorvaneTheme.headlineLarge, { fontSize: 34, fontWeight: 700 })
                        }
                        CVText {
                            objectName: "homeFiatCode"
                            anchors.baseline: total.baseline
                            text: page.home ? (page.rev, page.home.fiatCode) : ""
                            style: CorvaneTheme.override(CorvaneTheme.titleMedium, { color: CorvaneTheme.secondaryText })
                        }
                        CorvaneIconButton {
                            objectName: "homeEye"
                            anchors.verticalCenter: total.verticalCenter
                            glyph: page.home && (page.rev, page.home.hideBalance) ? 0xE8F5 : 0xE8F4
                            iconSize: 20
                            buttonSize: 32
                            borderRadius: 16
                            iconColor: CorvaneTheme.secondaryText
                            action: function () { page.home.toggleHideBalance(); }
                        }
                        HomeRefreshControl {
                            objectName: "homeRefresh"
                            anchors.verticalCenter: total.verticalCenter
                            size: 32
                            busy: page.home ? (page.rev, page.home.isUpdatingBalances) : false
                            action: function () { return page.home.refreshAll(); }
                        }
                    }
                    // Locked or no wallet: the connect element, a pill that unlocks or connects.
                    ConnectOrWalletInfoWidget {
                        objectName: "connectSlot"
                        visible: !page.unlocked
                    }
                }
                Row {
                    id: actions
                    ToastKeepOut.next: true
                    anchors.right: parent.right
                    spacing: 20
                    readonly property int buttons: page.home && page.home.showsScan ? 4 : 3
                    Repeater {
                        model: [
                            { name: "homeSend", caption: "Send", glyph: 0xE5D8, needsWallet: true },
                            { name: "homeReceive", caption: "Receive", glyph: 0xE5DB, needsWallet: true },
                            { name: "homeSwap", caption: "Swap", glyph: 0xE902, needsWallet: false },
                            { name: "homeScan", caption: "Scan", glyph: 0xF206, needsWallet: true }
                        ]
                        delegate: WrapWithModel {
                            required property var modelData
                            required property int index
                            visible: index < actions.buttons
                            model: page.home ? [page.home.pinkBtnWTextModel1, page.home.pinkBtnWTextModel2,
                                                page.home.pinkBtnWTextModel3, page.home.pinkBtnWTextModel4][index] : null
                            PinkBtnWTextWidget {
                                objectName: modelData.name
                                text: modelData.caption
                                icon: modelData.glyph
                                enabled: !modelData.needsWallet || page.walletsExist
                                action: function () {
                                    switch (index) {
                                    case 0: return page.home.send();
                                    case 1: return page.home.receive();
                                    case 2: return page.home.swap();
                                    default: return page.home.scan();
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Search and sort.
            Row {
                width: content.width
                spacing: 16
                WrapWithModel {
                    width: content.width - sortLabel.width - 16
                    height: 40
                    model: page.home ? page.home.searchBarModel : null
                    updateOnChange: true
                    onUpdate: page.home.rebuild()
                    SearchBarWidget { objectName: "homeSearch"; hint: "Search"; width: parent.width; height: 40 }
                }
                CVText {
                    id: sortLabel
                    objectName: "homeSortLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.home ? (page.rev, page.home.sortLabel) : "Sort"
                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
                    TapHandler { onTapped: page.openSortMenu(sortLabel) }
                }
            }

            // The table header.
            Row {
                id: header
                x: 12
                width: content.width - 24
                height: 24
                readonly property var widths: page.columnWidths
                component Caption: CVText {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.secondaryText })
                }
                Caption { width: header.widths[0]; text: "Token" }
                Caption { visible: page.unlocked; width: header.widths[1]; text: "Balance" }
                Caption { objectName: "homePriceCaption"; width: header.widths[2]; text: (page.home ? (page.rev, page.home.fiatCode) : "USD") + " Price" }
                Caption { width: header.widths[3]; text: "Amount" }
                Item {
                    width: header.widths[4] + header.widths[5]
                    height: header.height
                    // In a narrow window the caption gives way to the switch.
                    Caption {
                        objectName: "homeGraphCaption"
                        width: Math.min(implicitWidth, parent.width - (hideZero.visible ? hideZero.width + 8 : 0))
                        elide: Text.ElideRight
                        text: "7 Day Graph"
                    }
                    HomeHideZeroSwitch {
                        id: hideZero
                        objectName: "homeHideZero"
                        visible: page.unlocked
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: page.home ? (page.rev, page.home.hideZeroValues) : false
                        onToggled: page.home.toggleHideZeroValues()
                    }
                }
            }

            EmptyListWidget {
                objectName: "homeEmpty"
                visible: page.home ? page.home.rows.count === 0 : false
                width: content.width
                height: visible ? 80 : 0
                text: "More tokens coming soon"
            }
            Column {
                objectName: "homeRows"
                width: content.width
                spacing: 8
                Repeater {
                    model: page.home ? page.home.rows : null
                    delegate: WrapWithModel {
                        id: wrap
                        required property string rowKey
                        required property var chain
                        required property var account
                        required property int index
                        width: content.width
                        height: 64
                        // A row that is leaving (index -1) asks for no model, so its model can go.
                        model: index >= 0 ? page.home.homeDesktopAssetModels.acquire(rowKey, index, wrap) : null
                        Component.onDestruction: if (page.home && page.home.homeDesktopAssetModels) page.home.homeDesktopAssetModels.release(wrap)
                        HomeDesktopAssetWidget {
                            objectName: "homeRow_" + wrap.rowKey
                            width: content.width
                            columnWidths: page.columnWidths
                            chain: wrap.chain
                            account: wrap.account
                            hideBalance: page.home ? (page.rev, page.home.hideBalance) : false
                            isPositive: row ? (page.rev, row.changePositive(wrap.chain)) : true
                            unlocked: page.unlocked
                            walletsExist: page.walletsExist
                            pageRevision: page.rev
                            TapHandler {
                                onTapped: function (point) {
                                    if (!parent.onControl(point.position))
                                        page.home.openRow(wrap.chain);
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function openSortMenu(label) {
        const p = label.mapToItem(null, label.width / 2, label.height / 2);
        sortPopup.anchorPoint = p;
        sortPopup.open();
    }
    Popup {
        id: sortPopup
        property point anchorPoint
        // Opened under the pointer: the second press of a double press never picks from it.
        onAboutToShow: CVUserInput.noteOpened()
        parent: Overlay.overlay
        modal: true
        dim: false
        padding: 0
        background: null
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        width: 180
        height: sortLoader.item ? sortLoader.item.implicitHeight : 0
        x: Math.max(8, Math.min(anchorPoint.x - width, page.width - width - 8))
        y: Math.max(8, Math.min(anchorPoint.y, page.height - height - 8))
        contentItem: Loader {
            id: sortLoader
            active: sortPopup.visible
            sourceComponent: HomeAssetsFilterWidget {
                width: 180
                onChosen: { sortPopup.close(); page.home.rebuild(); }
            }
        }
    }
}
