import QtQuick
import Pelko

// The desktop wallets dialog, 720 wide: the welcome view (0), the connect list (1) or the wallet
// list with the ways to add a wallet (any other view). Its create, import and keystore entries run
// the privacy check and then the caller's callback (onCreate, onImport, onKeystore): the functions
// `createAction`, `importAction`, `keystoreAction` when given, else the standard one (close this dialog, open the set-up wizard, with `afterTransactions`
// and `afterSwap` for an import, or the keystore dialog).
CorvaneView {
    id: root
    objectName: "walletsDialog"
    modelType: "WalletsDialogModel"
    property int initialView: 0
    property var createAction
    property var importAction
    property var keystoreAction
    property bool afterTransactions: false
    property bool afterSwap: false
    readonly property WalletsDialogModel wd: model
    readonly property int view: wd ? wd.currentView : -1
    // Each view is centred anew (RouterView).
    readonly property int cvLayoutKey: view
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: view === 1 ? connect.width : 720
    height: view === -1 ? 0 : view === 0 ? welcome.height : view === 1 ? connect.height : list.height
    implicitWidth: width
    implicitHeight: height

    onFirstFrame: wd.start(initialView)

    component Header: Item {
        property string title
        width: parent.width
        height: 40
        CVText {
            anchors.centerIn: parent
            text: parent.title
            style: CorvaneTheme.titleLarge
        }
        CorvaneIconButton {
            objectName: "walletsDialogClose"
            anchors.right: parent.right
            glyph: 0xF00D
            iconSize: 24
            buttonSize: 40
            borderRadius: 20
            action: function () { CVRouter.closeFor(root); }
        }
    }

    // Welcome view.
    Rectangle {
        id: welcome
        objectName: "welcomeView"
        visible: root.view === 0
        width: 720
        height: welcomeColumn.height + 24 + 48
        radius: 12
        color: CorvaneTheme.primaryBackground
        Column {
            id: welcomeColumn
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 40
            Header { title: "Welcome to PELKO wallet" }
            Grid {
                columns: 2
                rowSpacing: 20
                columnSpacing: parent.width - 2 * 328
                EntryCard {
                    objectName: "createCard"
                    width: 328; height: 90
                    title: "Create a new wallet"; subtitle: "Create New Multi-Chain Wallet"
                    glyph: 0xE148
                    highlighted: root.wd && root.wd.hoveredOption === 1
                    onEntered: root.wd.setHoveredOption(1)
                    onExited: root.wd.setHoveredOption(0)
                    onClicked: root.wd.runEntry(1, root)
                }
                EntryCard {
                    objectName: "importCard"
                    width: 328; height: 90
                    title: "Import your existing wallet"; subtitle: "Import wallet with mnemonic"
                    glyph: 0xF181
                    highlighted: root.wd && root.wd.hoveredOption === 2
                    onEntered: root.wd.setHoveredOption(2)
                    onExited: root.wd.setHoveredOption(0)
                    onClicked: root.wd.runEntry(2, root)
                }
                EntryCard {
                    objectName: "keystoreCard"
                    width: 328; height: 90
                    title: "Keystore"; subtitle: "Import wallet from keystore file"
                    leadingKind: 1
                    highlighted: root.wd && root.wd.hoveredOption === 3
                    onEntered: root.wd.setHoveredOption(3)
                    onExited: root.wd.setHoveredOption(0)
                    onClicked: root.wd.runEntry(3, root)
                }
                EntryCard {
                    objectName: "otherWalletsCard"
                    width: 328; height: 90
                    title: "Connect to other wallets"; subtitle: "coming soon"
                    inert: true
                    leadingKind: 2
                    logoName: root.wd ? root.wd.logoFile : ""
                    logoSource: root.wd ? root.wd.logoSource : ""
                    onEntered: root.wd.refresh()
                    onExited: root.wd.refresh()
                }
            }
        }
    }

    // Wallet-list view.
    Rectangle {
        id: list
        objectName: "walletListView"
        visible: root.view !== -1 && root.view !== 0 && root.view !== 1
        width: 720
        height: Math.min(root.windowHeight * 0.9, listColumn.height + 24 + 48)
        radius: 12
        color: CorvaneTheme.primaryBackground
        // Padded on every side, so a card cut by the scrolling never runs into the panel's edge;
        // the 48 below the column are this margin and 24 more of content.
        Flickable {
            objectName: "walletListScroll"
            anchors.fill: parent
            anchors.topMargin: 24
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.bottomMargin: 24
            contentHeight: listColumn.height + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: listColumn
                width: parent.width
                spacing: 32
                Header { title: "Wallets" }
                Column {
                    id: entries
                    width: Math.min(408, parent.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Item {
                        visible: root.wd && root.wd.walletCount > 0
                        width: parent.width
                        height: visible ? walletBox.height + 16 + 1 + 8 : 0
                        ListView {
                            id: walletBox
                            objectName: "walletRows"
                            width: parent.width
                            height: Math.min(280, contentHeight)
                            clip: true
                            spacing: 8
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.wd ? root.wd.walletRows : []
                            delegate: WalletItemDesktopWidget {
                                required property var modelData
                                width: walletBox.width
                                label: modelData.alias
                                walletIndex: modelData.walletIndex
                                dialog: root
                            }
                        }
                        Rectangle {
                            objectName: "walletListDivider"
                            y: walletBox.height + 16
                            width: parent.width
                            height: 1
                            color: CorvaneTheme.lineColor
                        }
                    }
                    EntryCard {
                        objectName: "createRow"
                        width: parent.width; height: 90
                        title: "Create a new wallet"; subtitle: "Create New Multi-Chain Wallet"
                        glyph: 0xE148
                        highlighted: root.wd && root.wd.hoveredOption === 1
                        onEntered: root.wd.setHoveredOption(1)
                        onExited: root.wd.setHoveredOption(0)
                        onClicked: root.wd.runEntry(1, root)
                    }
                    EntryCard {
                        objectName: "importRow"
                        width: parent.width; height: 90
                        title: "Import your existing wallet"; subtitle: "Import wallet with mnemonic"
                        glyph: 0xF181
                        highlighted: root.wd && root.wd.hoveredOption === 2
                        onEntered: root.wd.setHoveredOption(2)
                        onExited: root.wd.setHoveredOption(0)
                        onClicked: root.wd.runEntry(2, root)
                    }
                    EntryCard {
                        objectName: "keystoreRow"
                        width: parent.width; height: 90
                        title: "Keystore"; subtitle: "Import wallet from keystore file"
                        leadingKind: 1
                        highlighted: root.wd && root.wd.hoveredOption === 3
                        onEntered: root.wd.setHoveredOption(3)
                        onExited: root.wd.setHoveredOption(0)
                        onClicked: root.wd.runEntry(3, root)
                    }
                    EntryCard {
                        objectName: "otherWalletsRow"
                        width: parent.width; height: 90
                        title: "Connect to other wallets"; subtitle: "coming soon"
                        inert: true
                        leadingKind: 2
                        logoName: root.wd ? root.wd.logoFile : ""
                        logoSource: root.wd ? root.wd.logoSource : ""
                        onEntered: root.wd.refresh()
                        onExited: root.wd.refresh()
                    }
                }
            }
        }
    }

    // Connect view.
    WrapWithModel {
        id: connect
        visible: root.view === 1
        width: 432
        height: connectList.implicitHeight
        model: root.wd ? root.wd.connectWalletModel : null
        onUpdate: root.refresh()
        ConnectWalletWidget {
            id: connectList
            width: 432
            keystoreAction: function () { root.wd.keystoreFromConnect(root); }
            backAction: function () { root.wd.back(); }
        }
    }
}
