import QtQuick
import QtQuick.Controls
import Pelko

// The phone home: the wallet's total with its eye and refresh controls (or the welcome card), the
// Send, Receive, Swap and Scan buttons, the searchable, sortable asset list and the bottom bar.
CVPage {
    id: page
    objectName: "homePage"
    modelType: "HomeModel"
    readonly property HomeModel home: model
    readonly property int rev: home ? home.revision : 0
    onFirstFrame: { home.start(); home.refresh(); }

    HomeBackRefusal { page: page }

    // Pulling the list down past this distance refreshes everything.
    readonly property real pullDistance: 70
    property bool pullRefreshing: false

    Flickable {
        id: flick
        objectName: "homeScroll"
        y: page.home ? (page.rev, page.home.pageTopMargin) : 0
        width: page.width
        height: page.height - y - bottomNav.height
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        // Always scrollable, also when short.
        contentWidth: width
        onDragEnded: {
            if (contentY < -page.pullDistance && !page.pullRefreshing) {
                page.pullRefreshing = true;
                page.home.refreshAll().then(function () { page.pullRefreshing = false; });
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

            WrapWithModel {
                visible: page.home ? page.home.hasWallets : false
                width: content.width
                height: visible ? 40 : 0
                model: page.home ? page.home.topUserModel : null
                onUpdate: page.refresh()
                TopUserWidget { objectName: "topUser"; width: content.width }
            }

            // The balance card.
            Item {
                width: content.width
                height: page.home && page.home.isUnlocked ? totalRow.height + 16 : welcome.height + 16

                Row {
                    id: totalRow
                    visible: page.home ? page.home.isUnlocked : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    spacing: 8
                    CVText {
                        id: total
                        objectName: "homeTotal"
                        text: page.home ? (page.rev, page.home.totalText) : ""
                        style: CorvaneTheme.override(CorvaneTheme.headlineLarge, { fontSize: 30, fontWeight: 700 })
                    }
                    CVText {
                        objectName: "homeFiatCode"
                        anchors.baseline: total.baseline
                        text: page.home ? page.home.fiatCode : ""
                        style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
                    }
                    CorvaneIconButton {
                        objectName: "homeEye"
                        anchors.bottom: total.bottom
                        glyph: page.home && page.home.hideBalance ? 0xE8F5 : 0xE8F4
                        iconSize: 18
                        buttonSize: 28
                        borderRadius: 14
                        iconColor: CorvaneTheme.secondaryText
                        action: function () { page.home.toggleHideBalance(); }
                    }
                    HomeRefreshControl {
                        objectName: "homeRefresh"
                        anchors.bottom: total.bottom
                        size: 28
                        busy: page.home ? (page.rev, page.home.isUpdatingBalances) : false
                        action: function () { return page.home.refreshAll(); }
                    }
                }

                Column {
                    id: welcome
                    visible: page.home ? !page.home.isUnlocked : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    spacing: 8
                    CVText {
                        objectName: "homeWelcome"
                        ToastKeepOut.title: true
                        visible: page.home ? !page.home.hasSetupWallet : false
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Welcome!"
                        style: CorvaneTheme.headlineMedium
                    }
                    CVText {
                        visible: page.home ? !page.home.hasSetupWallet : false
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Ready to start your crypto journey?"
                        style: CorvaneTheme.bodyLarge
                    }
                    Item { width: 1; height: 4 }
                    Rectangle {
                        objectName: page.home && page.home.hasWallets ? "homeUnlockPill" : "homeConnectPill"
                        ToastKeepOut.next: true
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: pillRow.width + 40
                        height: 44
                        radius: 22
                        color: CorvaneTheme.primary
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 8
                            CVText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.home && page.home.hasWallets ? "Unlock Wallet" : "Connect Wallet"
                                style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                            }
                            CVIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: page.home && page.home.hasWallets ? 0xE898 : 0xF1E1
                                size: 16
                                color: "white"
                            }
                        }
                        TapHandler { onTapped: page.home.connectOrUnlock() }
                    }
                }
            }

            // The action buttons, each an equal share of the width.
            Row {
                id: actions
                ToastKeepOut.next: true
                width: content.width
                readonly property int buttons: page.home && page.home.showsScan ? 4 : 3
                readonly property bool walletsExist: page.home ? page.home.hasWallets : false
                Repeater {
                    model: [
                        { name: "homeSend", caption: "Send", glyph: 0xE5D8, needsWallet: true },
                        { name: "homeReceive", caption: "Receive", glyph: 0xE5DB, needsWallet: true },
                        { name: "homeSwap", caption: "Swap", glyph: 0xE902, needsWallet: false },
                        { name: "homeScan", caption: "Scan", glyph: 0xF206, needsWallet: true }
                    ]
                    delegate: Item {
                        required property var modelData
                        required property int index
                        visible: index < actions.buttons
                        width: content.width / actions.buttons
                        height: button.implicitHeight
                        WrapWithModel {
                            anchors.horizontalCenter: parent.horizontalCenter
                            model: page.home ? [page.home.pinkBtnWTextModel1, page.home.pinkBtnWTextModel2,
                                                page.home.pinkBtnWTextModel3, page.home.pinkBtnWTextModel4][index] : null
                            PinkBtnWTextWidget {
                                id: button
                                objectName: modelData.name
                                text: modelData.caption
                                icon: modelData.glyph
                                enabled: !modelData.needsWallet || actions.walletsExist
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

            // Search and the sort label.
            Row {
                width: content.width
                spacing: 12
                WrapWithModel {
                    width: content.width - sortLabel.width - 12
                    height: 36
                    model: page.home ? page.home.searchBarModel : null
                    updateOnChange: true
                    onUpdate: page.home.rebuild()
                    SearchBarWidget { objectName: "homeSearch"; hint: "Search"; width: parent.width }
                }
                CVText {
                    id: sortLabel
                    objectName: "homeSortLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.home ? (page.rev, page.home.sortLabel) : "Sort"
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    TapHandler { onTapped: page.openSortMenu(sortLabel) }
                }
            }

            Column {
                width: content.width
                spacing: 8
                Item {
                    width: content.width
                    height: 24
                    CVText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Wallet Assets"
                        style: CorvaneTheme.titleMedium
                    }
                    HomeHideZeroSwitch {
                        objectName: "homeHideZero"
                        visible: page.home ? page.home.isUnlocked : false
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: page.home ? (page.rev, page.home.hideZeroValues) : false
                        onToggled: page.home.toggleHideZeroValues()
                    }
                }
                Rectangle {
                    objectName: "homeDivider"
                    visible: page.home ? (page.rev, page.home.showDivider) : false
                    width: content.width
                    height: 1
                    color: CorvaneTheme.lineColor
                }
                EmptyListWidget {
                    objectName: "homeEmpty"
                    visible: page.home ? page.home.rows.count === 0 : false
                    width: content.width
                    height: visible ? 80 : 0
                    text: "More tokens coming soon."
                }
                Column {
                    objectName: "homeRows"
                    // The rows run to the screen edges.
                    x: -16
                    width: page.width
                    Repeater {
                        model: page.home ? page.home.rows : null
                        delegate: HomeAssetWidget {
                            required property string rowKey
                            required chain
                            required account
                            objectName: "homeRow_" + rowKey
                            width: page.width
                            hideBalance: page.home ? (page.rev, page.home.hideBalance) : false
                            hideZeroValues: page.home ? (page.rev, page.home.hideZeroValues) : false
                            pageRevision: page.rev
                        }
                    }
                }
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
        model: page.home ? page.home.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 0 }
    }

    // The sort menu: its top-end corner at the centre of the label, kept inside the window.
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
