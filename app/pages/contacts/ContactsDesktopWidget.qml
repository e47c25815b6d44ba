import QtQuick
import Pelko

// The desktop address book: the side menu with Contacts selected, then one scrolling column: the
// title and the connect element, the search field with the add and scan buttons, and either the
// frequent strip and the bordered list, or the empty state.
CVPage {
    id: page
    objectName: "contactsDesktopPage"
    modelType: "ContactsDesktopModel"
    readonly property ContactsDesktopModel book: model
    readonly property int rev: book ? book.revision : 0
    readonly property bool showsContacts: book ? (rev, book.showsContacts) : false

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.book ? page.book.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 3 }
    }

    Flickable {
        id: scroller
        objectName: "contactsScroller"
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
                CVText {
                    objectName: "contactsTitle"
                    ToastKeepOut.title: true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Contacts"
                    style: CorvaneTheme.override(CorvaneTheme.headlineMedium, { fontWeight: 700 })
                }
                WrapWithModel {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: connect.implicitWidth
                    height: 40
                    model: page.book ? page.book.connectOrWalletInfoModel : null
                    onUpdate: page.refresh()
                    ConnectOrWalletInfoWidget { id: connect }
                }
            }
            Row {
                width: content.width
                height: 40
                spacing: 8
                WrapWithModel {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(360, content.width - 100)
                    height: 36
                    model: page.book ? page.book.searchBarModel : null
                    updateOnChange: true
                    onUpdate: page.book.rebuild()
                    SearchBarWidget { objectName: "contactsSearch"; hint: "Search" }
                }
                CorvaneIconButton {
                    objectName: "contactsAdd"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.book ? (page.rev, page.book.showsAdd) : false
                    glyph: 0xE7FE
                    iconSize: 20
                    buttonSize: 40
                    borderRadius: 20
                    action: function () { return page.book.addContact(); }
                }
                CorvaneIconButton {
                    objectName: "contactsScan"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.book ? (page.rev, page.book.showsScan) : false
                    glyph: 0xF206
                    iconSize: 20
                    buttonSize: 40
                    borderRadius: 20
                    action: function () { return page.book.scan(); }
                }
            }

            ContactsEmptyState {
                visible: !page.showsContacts
                width: content.width
                topPadding: 80
                hasWallets: page.book ? (page.rev, page.book.hasWallets) : false
                addAction: function () { return page.book.addContact(); }
            }

            CVText {
                visible: page.showsContacts
                text: "Frequent contacts"
                style: CorvaneTheme.titleMedium
            }
            Row {
                objectName: "contactsFrequent"
                visible: page.showsContacts
                spacing: 16
                Repeater {
                    model: page.book ? page.book.frequentContacts : []
                    delegate: UserCircleWidget {
                        id: avatar
                        required property var modelData
                        objectName: "frequentAvatar"
                        size: 48
                        isSelected: true
                        contact: (page.rev, page.book.avatar(modelData))
                        TapHandler { onTapped: page.book.openContact(avatar.modelData) }
                    }
                }
            }
            CVText {
                visible: page.showsContacts
                text: "List of contacts"
                style: CorvaneTheme.titleMedium
            }
            Rectangle {
                id: box
                visible: page.showsContacts
                width: content.width
                height: rows.count > 0 ? rowColumn.height + 2 : noMatch.height
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: rows.count > 0 ? CorvaneTheme.lineColor : "transparent"
                Column {
                    id: rowColumn
                    x: 1
                    y: 1
                    width: box.width - 2
                    Repeater {
                        id: rows
                        model: page.book ? page.book.listedContacts : []
                        delegate: ContactItemWidget {
                            required property var modelData
                            required property int index
                            objectName: "contactRow"
                            width: rowColumn.width
                            contact: modelData
                            isLast: index === rows.count - 1
                            pageRevision: page.rev
                            onTapped: page.book.openContact(modelData)
                        }
                    }
                }
                EmptyListWidget {
                    id: noMatch
                    objectName: "contactsNoMatch"
                    visible: rows.count === 0
                    width: box.width
                    spacing: 24
                    alignTop: true
                    text: "No contacts found"
                }
            }
        }
    }
}
