import QtQuick
import Pelko

// The desktop contact page: the side menu with Contacts selected; once the contact is found, the
// connect element, the back chevron with "Contact", the avatar and alias with the options button,
// the tabs "Adresses" and "Movements" and the tab's bordered list.
CVPage {
    id: page
    objectName: "contactDetailsDesktopPage"
    modelType: "ContactDetailsDesktopModel"
    readonly property ContactDetailsDesktopModel details: model
    readonly property int rev: details ? details.revision : 0
    readonly property bool found: details ? (rev, details.found) : false
    readonly property int tab: details ? (rev, details.tab) : 0
    Component.onCompleted: if (details) details.setRouteParams(routeParams)
    onFirstFrame: details.start()

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.details ? page.details.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 3 }
    }

    Flickable {
        id: scroller
        objectName: "contactScroller"
        visible: page.found
        x: sideMenu.width
        width: page.width - x
        height: page.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.height + 48

        Column {
            id: content
            x: 32
            width: scroller.width - 64
            spacing: 16
            Item { width: 1; height: 1 }
            Item {
                width: content.width
                height: 48
                WrapWithModel {
                    anchors.verticalCenter: parent.verticalCenter
                    width: topBar.implicitWidth
                    height: topBar.implicitHeight
                    model: page.details ? page.details.topBarDesktopModel : null
                    TopBarDesktopWidget {
                        id: topBar
                        objectName: "contactTopBar"
                        title: "Contact"
                        leftAction: function () { page.details.back(); }
                    }
                }
                WrapWithModel {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: connect.implicitWidth
                    height: 40
                    model: page.details ? page.details.connectOrWalletInfoModel : null
                    onUpdate: page.refresh()
                    ConnectOrWalletInfoWidget { id: connect }
                }
            }
            Row {
                width: content.width
                spacing: 16
                UserCircleWidget {
                    objectName: "contactAvatar"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 80
                    isSelected: true
                    contact: page.details ? (page.rev, page.details.avatar) : ({})
                }
                CVText {
                    objectName: "contactAliasTitle"
                    ToastKeepOut.title: true
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, content.width - 80 - 16 - 40 - 16 - 16)
                    elide: Text.ElideRight
                    text: page.details ? (page.rev, page.details.aliasText) : ""
                    style: CorvaneTheme.headlineLarge
                }
                CorvaneIconButton {
                    id: optionsButton
                    objectName: "contactOptionsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE5D4
                    iconSize: 20
                    buttonSize: 40
                    borderRadius: 20
                    borderWidth: 1
                    borderColor: CorvaneTheme.lineColor
                    action: function () {
                        // The pop-up drops from the button: its top-end corner 232 px right of the button's left edge.
                        const p = optionsButton.mapToItem(null, 232, optionsButton.height + 4);
                        page.details.openOptions(p.x, p.y);
                    }
                }
            }
            Row {
                width: Math.min(content.width, 480)
                TabBarSelectorWidget {
                    objectName: "tabAddresses"
                    width: parent.width / 2
                    text: "Adresses"
                    isSelected: page.tab === 0
                    onTap: page.details.selectTab(0)
                }
                TabBarSelectorWidget {
                    objectName: "tabMovements"
                    width: parent.width / 2
                    text: "Movements"
                    isSelected: page.tab === 1
                    onTap: page.details.selectTab(1)
                }
            }

            // Addresses.
            Column {
                id: addressesTab
                visible: page.tab === 0
                width: content.width
                spacing: 12
                readonly property var rows: page.details ? (page.rev, page.details.addressRows) : []
                WrapWithModel {
                    width: Math.min(360, content.width)
                    height: 36
                    model: page.details ? page.details.searchBarModel : null
                    updateOnChange: true
                    onUpdate: page.details.refresh()
                    SearchBarWidget { objectName: "addressSearch"; hint: "Search address" }
                }
                CVButtonWidget {
                    objectName: "contactAddAddress"
                    text: "Add new address"
                    iconGlyph: 0xE7FE
                    iconSize: 18
                    action: function () { return page.details.addAddress(); }
                    options: CVButtonOptions {
                        height: 40
                        iconPadding: 8
                        color: "transparent"
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
                    }
                }
                Rectangle {
                    width: content.width
                    height: addressColumn.height + 2
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: addressesTab.rows.length > 0 ? CorvaneTheme.lineColor : "transparent"
                    Column {
                        id: addressColumn
                        x: 1
                        y: 1
                        width: parent.width - 2
                        Repeater {
                            model: addressesTab.rows
                            delegate: AddressItemDesktopWidget {
                                required property var modelData
                                objectName: "addressRow"
                                width: addressColumn.width
                                address: modelData.address
                                contactId: page.details.contactId
                                isLast: modelData.isLast
                            }
                        }
                    }
                }
            }

            // Movements.
            Column {
                id: movementsTab
                visible: page.tab === 1
                width: content.width
                spacing: 8
                readonly property var rows: page.details ? (page.rev, page.details.movementRows) : []
                Row {
                    id: captions
                    x: 16
                    width: content.width - 32
                    height: 24
                    readonly property real unit: content.width / 20
                    component Caption: CVText {
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.secondaryText })
                    }
                    Caption { width: captions.unit * 8 - 16; text: "Asset" }
                    Caption { width: captions.unit * 5; horizontalAlignment: Text.AlignHCenter; text: "Address" }
                    Caption { width: captions.unit * 4; horizontalAlignment: Text.AlignHCenter; text: "Amount" }
                    Caption { width: captions.unit * 3; horizontalAlignment: Text.AlignHCenter; text: "Details" }
                }
                Rectangle {
                    width: content.width
                    height: movementsTab.rows.length > 0 ? movementColumn.height + 2 : movementsEmpty.height
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: movementsTab.rows.length > 0 ? CorvaneTheme.lineColor : "transparent"
                    Column {
                        id: movementColumn
                        x: 1
                        y: 1
                        width: parent.width - 2
                        Repeater {
                            model: movementsTab.rows
                            delegate: WrapWithModel {
                                id: wrap
                                required property var modelData
                                required property int index
                                width: movementColumn.width
                                height: 68
                                model: page.details.txInListDesktopModels.acquire(modelData.key, index, wrap)
                                Component.onDestruction: if (page.details && page.details.txInListDesktopModels) page.details.txInListDesktopModels.release(wrap)
                                TxInListDesktopWidget {
                                    objectName: "movementRow"
                                    width: wrap.width
                                    transaction: wrap.modelData.transaction
                                    category: wrap.modelData.category
                                    chain: wrap.modelData.chain
                                    isLast: wrap.modelData.isLast
                                    showContact: false
                                    pageRevision: page.rev
                                }
                            }
                        }
                    }
                    EmptyListWidget {
                        id: movementsEmpty
                        objectName: "movementsEmpty"
                        visible: movementsTab.rows.length === 0
                        width: parent.width
                        spacing: 24
                        alignTop: true
                        text: page.details ? (page.rev, page.details.movementsEmptyText) : ""
                    }
                }
            }
        }
    }
}
