import QtQuick
import Pelko

// The desktop history: the side menu with Transactions selected, then one scrolling column: the
// title with the loading animation and the connect element, the Filter button, the column header,
// and the day groups in bordered boxes (or one centred text).
CVPage {
    id: page
    objectName: "transactionsDesktopPage"
    modelType: "TransactionsDesktopModel"
    readonly property TransactionsDesktopModel history: model
    readonly property int rev: history ? history.revision : 0
    readonly property bool unlocked: history ? (rev, history.isUnlocked) : false
    readonly property bool walletsExist: history ? (rev, history.hasWallets) : false
    readonly property int days: history ? (rev, history.dayCount) : 0
    onFirstFrame: history.start()

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.history ? page.history.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 1 }
    }

    ListView {
        id: list
        objectName: "historyList"
        x: sideMenu.width
        width: page.width - x
        height: page.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        readonly property real contentX: 32
        readonly property real columnWidth: width - 64
        model: page.history ? page.history.rows : null
        footer: Item { width: 1; height: 48 }

        header: Item {
          width: list.width
          height: top.height
          Column {
            id: top
            x: list.contentX
            width: list.columnWidth
            spacing: 16
            Item { width: 1; height: 16 }
            Item {
                width: top.width
                height: 48
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    CVText {
                        objectName: "historyTitle"
                        ToastKeepOut.title: true
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Transactions"
                        style: CorvaneTheme.override(CorvaneTheme.headlineMedium, { fontWeight: 700 })
                    }
                    HistoryLoading {
                        objectName: "historyLoading"
                        anchors.verticalCenter: parent.verticalCenter
                        running: page.history ? (page.rev, page.history.isLoading && page.unlocked) : false
                        visible: running
                    }
                }
                WrapWithModel {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: connect.implicitWidth
                    height: 40
                    model: page.history ? page.history.connectOrWalletInfoModel : null
                    onUpdate: page.refresh()
                    ConnectOrWalletInfoWidget {
                        id: connect
                        isTransactionDesktopPage: true
                    }
                }
            }
            Item {
                width: top.width
                height: filter.visible ? filter.height : 0
                HistoryFilterButton {
                    id: filter
                    objectName: "historyFilter"
                    visible: page.walletsExist
                    anchors.right: parent.right
                    action: function () { return page.history.openFilter(); }
                }
            }
            // The column header, over the rows' five columns.
            Row {
                id: captions
                x: 16
                width: top.width - 32
                height: 24
                readonly property real unit: top.width / 20
                component Caption: CVText {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.secondaryText })
                }
                Caption { width: captions.unit * 8 - 16; text: "Asset" }
                Caption { width: captions.unit * 5; horizontalAlignment: Text.AlignHCenter; text: "Address/Contact" }
                Caption { width: captions.unit * 4; horizontalAlignment: Text.AlignHCenter; text: "Amount" }
                Caption { width: captions.unit * 3; horizontalAlignment: Text.AlignHCenter; text: "Details" }
            }
            CVText {
                objectName: "historyEmptyText"
                visible: page.days === 0
                width: top.width
                height: visible ? 120 : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: page.history ? (page.rev, page.history.emptyText) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
            }
          }
        }

        delegate: Item {
            id: entry
            required property int kind
            required property var day
            required property bool firstDay
            required property var transaction
            required property string rowKey
            required property int category
            required property bool isFirst
            required property bool isLast
            required property int index
            width: list.width
            height: entryLoader.height
            Loader {
                id: entryLoader
                x: list.contentX
                width: list.columnWidth
                sourceComponent: entry.kind === 0 ? heading : row
            }

            Component {
                id: heading
                Column {
                    width: list.columnWidth
                    Item { width: 1; height: entry.firstDay ? 8 : 24 }
                    CVText {
                        objectName: "historyDayTitle"
                        text: (page.rev, page.history.dayTitle(entry.day))
                        style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
                    }
                    Item { width: 1; height: 8 }
                }
            }
            Component {
                id: row
                Item {
                    width: list.columnWidth
                    height: 68
                    clip: true
                    // One segment of the day's bordered box: the first row carries its top corners,
                    // the last its bottom ones.
                    Rectangle {
                        y: entry.isFirst ? 0 : -12
                        width: parent.width
                        height: parent.height + (entry.isFirst ? 0 : 12) + (entry.isLast ? 0 : 12)
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: CorvaneTheme.lineColor
                    }
                    WrapWithModel {
                        id: wrap
                        x: 1
                        width: parent.width - 2
                        height: 68
                        model: entry.index >= 0 ? page.history.txInListDesktopModels.acquire(entry.rowKey, entry.index, wrap) : null
                        Component.onDestruction: if (page.history && page.history.txInListDesktopModels) page.history.txInListDesktopModels.release(wrap)
                        TxInListDesktopWidget {
                            objectName: "historyRow_" + entry.rowKey
                            // A notice over the list's only row (a day's title and it) hides all
                            // there is to read.
                            ToastKeepOut.next: list.count === 2
                            width: wrap.width
                            transaction: entry.transaction
                            category: entry.category
                            chain: (page.rev, page.history.chainFor(entry.transaction))
                            isLast: entry.isLast
                            showContact: true
                            pageRevision: page.rev
                        }
                    }
                }
            }
        }
    }
}
