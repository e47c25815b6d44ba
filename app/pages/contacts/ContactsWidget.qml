import QtQuick
import Pelko

// The phone address book: the title with the add and scan buttons, then either the frequent strip,
// the search field and the list of contacts, or the empty state; the bottom navigation with
// Contacts selected.
CVPage {
    id: page
    objectName: "contactsPage"
    modelType: "ContactsModel"
    readonly property ContactsModel book: model
    readonly property int rev: book ? book.revision : 0
    readonly property bool showsContacts: book ? (rev, book.showsContacts) : false

    Item {
        id: column
        width: Math.min(page.width, 500)
        x: (page.width - width) / 2
        y: page.book ? (page.rev, page.book.pageTopMargin) : 0
        height: page.height - y - bottomNav.height

        Item {
            id: header
            width: column.width
            height: 48
            CVText {
                objectName: "contactsTitle"
                ToastKeepOut.title: true
                anchors.centerIn: parent
                text: "Contacts"
                style: CorvaneTheme.override(CorvaneTheme.titleSmall, { fontSize: page.width > 767 ? 18 : 16 })
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                CorvaneIconButton {
                    objectName: "contactsAdd"
                    visible: page.book ? (page.rev, page.book.showsAdd) : false
                    glyph: 0xE7FE
                    iconSize: 22
                    buttonSize: 40
                    borderRadius: 20
                    action: function () { return page.book.addContact(); }
                }
                CorvaneIconButton {
                    objectName: "contactsScan"
                    visible: page.book ? (page.rev, page.book.showsScan) : false
                    glyph: 0xF206
                    iconSize: 22
                    buttonSize: 40
                    borderRadius: 20
                    action: function () { return page.book.scan(); }
                }
            }
        }

        ContactsEmptyState {
            visible: !page.showsContacts
            width: column.width
            y: Math.max(header.height + 24, (column.height - height) / 2)
            hasWallets: page.book ? (page.rev, page.book.hasWallets) : false
            addAction: function () { return page.book.addContact(); }
        }

        Column {
            id: body
            visible: page.showsContacts
            y: header.height + 8
            width: column.width
            spacing: 12
            WrapWithModel {
                x: 16
                width: body.width - 32
                height: 36
                model: page.book ? page.book.searchBarModel : null
                updateOnChange: true
                onUpdate: page.book.rebuild()
                SearchBarWidget { objectName: "contactsSearch"; hint: "Search contact" }
            }
            CVText {
                x: 16
                text: "Frequent contacts"
                style: CorvaneTheme.titleSmall
            }
            Row {
                objectName: "contactsFrequent"
                x: 16
                spacing: 16
                Repeater {
                    model: page.book ? page.book.frequentContacts : []
                    delegate: UserCircleWidget {
                        required property var modelData
                        objectName: "frequentAvatar"
                        size: 48
                        isSelected: true
                        contact: (page.rev, page.book.avatar(modelData))
                    }
                }
            }
            CVText {
                x: 16
                text: "List of contacts"
                style: CorvaneTheme.titleSmall
            }
        }
        Rectangle {
            id: line
            visible: page.showsContacts && list.count > 0
            y: body.y + body.height + 8
            width: column.width
            height: 1
            color: CorvaneTheme.lineColor
        }
        ListView {
            id: list
            objectName: "contactsList"
            visible: page.showsContacts
            y: line.y + 1
            width: column.width
            height: column.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.book ? page.book.listedContacts : []
            delegate: ContactItemWidget {
                required property var modelData
                objectName: "contactRow"
                width: list.width
                contact: modelData
                pageRevision: page.rev
                onTapped: page.book.openContact(modelData)
            }
        }
        EmptyListWidget {
            objectName: "contactsNoMatch"
            visible: page.showsContacts && list.count === 0
            y: line.y
            width: column.width
            spacing: 24
            alignTop: true
            text: "No contacts found"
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
        model: page.book ? page.book.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 4 }
    }
}
