import QtQuick
import Pelko

// The phone contact page: the header with back and options, then (once the contact is found) the
// avatar, the alias, the tabs "Adresses" and "Movements" and the tab's list; the bottom navigation
// with Contacts selected.
CVPage {
    id: page
    objectName: "contactDetailsPage"
    modelType: "ContactDetailsModel"
    readonly property ContactDetailsModel details: model
    readonly property int rev: details ? details.revision : 0
    readonly property bool loaded: details ? (rev, details.loaded) : false
    readonly property int tab: details ? (rev, details.tab) : 0
    Component.onCompleted: if (details) details.setRouteParams(routeParams)
    onFirstFrame: details.start()

    Item {
        id: column
        width: Math.min(page.width, 500)
        x: (page.width - width) / 2
        y: page.details ? (page.rev, page.details.pageTopMargin) : 0
        height: page.height - y - bottomNav.height

        WrapWithModel {
            id: header
            width: column.width
            height: 64
            model: page.details ? page.details.topBarModel : null
            onUpdate: page.refresh()
            TopBarWidget {
                objectName: "contactTopBar"
                width: column.width
                title: "Contact"
                leftIcon: 0xF053
                leftAction: function () { page.details.back(); }
                rightIcon: 0xE5D4
                rightIconColor: CorvaneTheme.primaryText
                rightAction: function () {
                    const p = header.mapToItem(null, header.width - 16, 40);
                    page.details.openOptions(p.x, p.y);
                }
            }
        }

        Flickable {
            id: scroller
            objectName: "contactScroller"
            visible: page.loaded
            y: header.height
            width: column.width
            height: column.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: body.height + 24

            Column {
                id: body
                width: scroller.width
                spacing: 12
                UserCircleWidget {
                    objectName: "contactAvatar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 124
                    isSelected: true
                    contact: page.details ? (page.rev, page.details.avatar) : ({})
                }
                CVText {
                    objectName: "contactAliasTitle"
                    ToastKeepOut.title: true
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, body.width - 32)
                    elide: Text.ElideRight
                    text: page.details ? (page.rev, page.details.aliasText) : ""
                    style: CorvaneTheme.headlineLarge
                }
                Row {
                    x: 16
                    width: body.width - 32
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
                    width: body.width
                    spacing: 8
                    readonly property var rows: page.details ? (page.rev, page.details.addressRows) : []
                    CVButtonWidget {
                        objectName: "contactAddAddress"
                        x: 8
                        text: "Add other address"
                        iconGlyph: 0xE7FE
                        iconSize: 18
                        action: function () { return page.details.addAddress(); }
                        options: CVButtonOptions {
                            height: 40
                            paddingLeft: 8
                            paddingRight: 8
                            iconPadding: 8
                            color: "transparent"
                            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primaryText })
                        }
                    }
                    WrapWithModel {
                        x: 16
                        width: body.width - 32
                        height: 36
                        model: page.details ? page.details.searchBarModel : null
                        updateOnChange: true
                        onUpdate: page.details.refresh()
                        SearchBarWidget { objectName: "addressSearch"; hint: "Search address" }
                    }
                    Rectangle {
                        visible: addressesTab.rows.length > 0
                        width: body.width
                        height: 1
                        color: CorvaneTheme.lineColor
                    }
                    Column {
                        width: body.width
                        Repeater {
                            model: addressesTab.rows
                            delegate: AddressItemWidget {
                                required property var modelData
                                objectName: "addressRow"
                                width: body.width
                                address: modelData.address
                                contactId: page.details.contactId
                            }
                        }
                    }
                }

                // Movements.
                Column {
                    id: movementsTab
                    visible: page.tab === 1
                    width: body.width
                    readonly property var rows: page.details ? (page.rev, page.details.movementRows) : []
                    Rectangle {
                        visible: movementsTab.rows.length > 0
                        width: body.width
                        height: 1
                        color: CorvaneTheme.lineColor
                    }
                    Repeater {
                        model: movementsTab.rows
                        delegate: TransactionItemWidget {
                            required property var modelData
                            objectName: "movementRow"
                            width: body.width
                            showCounterparty: false
                            transaction: modelData.transaction
                            chain: modelData.chain
                            category: modelData.category
                            pageRevision: page.rev
                        }
                    }
                    EmptyListWidget {
                        objectName: "movementsEmpty"
                        visible: movementsTab.rows.length === 0
                        width: body.width
                        spacing: 24
                        alignTop: true
                        text: page.details ? (page.rev, page.details.movementsEmptyText) : ""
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
        model: page.details ? page.details.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 4 }
    }
}
