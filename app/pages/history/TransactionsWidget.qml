import QtQuick
import QtQuick.Controls
import Pelko

// The phone history: the title with the Filter button, the loading animation, then the day groups
// (pulled down to refresh), the empty line, the unlock button or the connect button; the bottom
// navigation with Transactions selected.
CVPage {
    id: page
    objectName: "transactionsPage"
    modelType: "TransactionsModel"
    readonly property TransactionsModel history: model
    readonly property int rev: history ? history.revision : 0
    readonly property bool unlocked: history ? (rev, history.isUnlocked) : false
    readonly property bool walletsExist: history ? (rev, history.hasWallets) : false
    readonly property int days: history ? (rev, history.dayCount) : 0
    onFirstFrame: history.start()

    // Pulling the list down past this distance refreshes the history.
    readonly property real pullDistance: 70
    property bool pullRefreshing: false

    Item {
        id: column
        width: Math.min(page.width, 500)
        x: (page.width - width) / 2
        y: page.history ? (page.rev, page.history.pageTopMargin) : 0
        height: page.height - y - bottomNav.height

        Item {
            id: header
            width: column.width
            height: 48
            CVText {
                objectName: "historyTitle"
                ToastKeepOut.title: true
                anchors.centerIn: parent
                text: "Transactions"
                style: CorvaneTheme.override(CorvaneTheme.titleSmall, { fontSize: page.width > 767 ? 18 : 16 })
            }
            HistoryFilterButton {
                objectName: "historyFilter"
                visible: page.history ? (page.rev, page.history.showsFilter) : false
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                color: page.history && (page.rev, page.history.filterActive) ? CorvaneTheme.primaryText : CorvaneTheme.secondaryText
                action: function () { return page.history.openFilter(); }
            }
        }
        HistoryLoading {
            id: loading
            objectName: "historyLoading"
            visible: running
            running: page.history ? (page.rev, page.history.isLoading) : false
            anchors.horizontalCenter: parent.horizontalCenter
            y: header.height
            height: running ? 40 : 0
        }

        Item {
            id: body
            y: loading.y + loading.height
            width: column.width
            height: column.height - y

            ListView {
                id: list
                objectName: "historyList"
                anchors.fill: parent
                visible: page.unlocked && page.days > 0
                clip: true
                model: page.history ? page.history.rows : null
                // Pulled down only while days are listed.
                boundsBehavior: page.days > 0 ? Flickable.DragOverBounds : Flickable.StopAtBounds
                cacheBuffer: 400
                onDragEnded: {
                    if (contentY - originY < -page.pullDistance && !page.pullRefreshing) {
                        page.pullRefreshing = true;
                        page.history.pullRefresh().then(function () { page.pullRefreshing = false; });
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
                    required property int index
                    width: list.width
                    height: entryLoader.height
                    Loader {
                        id: entryLoader
                        width: entry.width
                        sourceComponent: entry.kind === 0 ? heading : row
                    }

                    Component {
                        id: heading
                        Column {
                            width: entry.width
                            Item { width: 1; height: entry.firstDay ? 4 : 12 }
                            CVText {
                                objectName: "historyDayTitle"
                                x: 16
                                text: (page.rev, page.history.dayTitle(entry.day))
                                style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.secondaryText })
                            }
                            Item { width: 1; height: 6 }
                            Rectangle { width: entry.width; height: 1; color: CorvaneTheme.lineColor }
                        }
                    }
                    Component {
                        id: row
                        WrapWithModel {
                            id: wrap
                            width: entry.width
                            height: 64
                            model: entry.index >= 0 ? page.history.transactionItemModels.acquire(entry.rowKey, entry.index, wrap) : null
                            Component.onDestruction: if (page.history && page.history.transactionItemModels) page.history.transactionItemModels.release(wrap)
                            TransactionItemWidget {
                                objectName: "historyRow_" + entry.rowKey
                                // A notice over the list's only row (a day's title and it) hides
                                // all there is to read.
                                ToastKeepOut.next: list.count === 2
                                width: entry.width
                                showCounterparty: true
                                transaction: entry.transaction
                                chain: (page.rev, page.history.chainFor(entry.transaction))
                                category: entry.category
                                pageRevision: page.rev
                            }
                        }
                    }
                }

                CVSpinner {
                    objectName: "pullIndicator"
                    visible: page.pullRefreshing || list.contentY - list.originY < -20
                    x: (list.width - width) / 2
                    y: list.originY - 40
                    width: 24
                    height: 24
                    color: CorvaneTheme.primary
                }
            }

            EmptyListWidget {
                objectName: "historyEmpty"
                visible: page.unlocked && page.days === 0
                width: body.width
                text: page.history ? (page.rev, page.history.emptyText) : ""
                alignTop: true
            }

            CVButtonWidget {
                objectName: "historyUnlock"
                visible: page.walletsExist && !page.unlocked
                anchors.centerIn: parent
                text: "Unlock to see transactions"
                options: CVButtonOptions {
                    height: 48
                    paddingLeft: 28
                    paddingRight: 28
                    borderRadius: 24
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { return page.history.unlock(); }
            }

            CVButtonWidget {
                objectName: "historyConnect"
                visible: !page.walletsExist
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                text: "Connect Wallet"
                options: CVButtonOptions {
                    height: 48
                    paddingLeft: 28
                    paddingRight: 28
                    borderRadius: 24
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { return page.history.connectWallet(); }
            }
        }
    }

    Rectangle {
        anchors.fill: bottomNav
        color: CorvaneTheme.primaryBackground
    }
    WrapWithModel {
        id: bottomNav
        y: page.height - height
        width: page.width
        height: 57
        model: page.history ? page.history.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 3 }
    }
}
