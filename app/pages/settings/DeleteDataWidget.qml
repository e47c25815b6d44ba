import QtQuick
import Pelko

// The page that deletes the cloud copy of the current wallet's contacts and settings: the boxes of
// what it still synchronises, the note and the button; or the notice to enable synchronisation
// first; or, without a wallet, the way to connect one. One page for both layouts.
CVPage {
    id: page
    objectName: "deleteDataPage"
    modelType: "DeleteDataModel"
    readonly property DeleteDataModel dd: model
    readonly property int rev: dd ? dd.revision : 0
    readonly property bool wide: CVUtil.isWide(width)
    readonly property bool hasWallet: dd ? (rev, dd.hasWallet) : false
    readonly property real inset: wide ? 24 : 16
    onFirstFrame: dd.start()

    // The back key stays on this page: it is left through the menu or by deleting.
    HomeBackRefusal { page: page }

    WrapWithModel {
        id: sideMenu
        visible: page.wide
        width: visible ? implicitWidth : 0
        height: page.height
        model: page.dd ? page.dd.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 4 }
    }
    WrapWithModel {
        id: bottomNav
        visible: !page.wide
        y: page.height - height
        width: page.width
        model: page.dd ? page.dd.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 5 }
    }

    Item {
        id: area
        x: page.wide ? sideMenu.width : 0
        y: page.dd ? (page.rev, page.dd.pageTopMargin) : 0
        width: page.width - x
        height: (page.wide ? page.height : bottomNav.y) - y

        WrapWithModel {
            id: topConnect
            visible: page.hasWallet
            anchors.right: parent.right
            anchors.rightMargin: page.inset
            y: page.inset
            width: connect1.implicitWidth
            height: 40
            model: page.dd ? page.dd.connectOrWalletInfoModel1 : null
            onUpdate: page.refresh()
            ConnectOrWalletInfoWidget { id: connect1; isHomePage: true }
        }

        Item {
            id: middle
            y: page.hasWallet ? topConnect.y + topConnect.height : 0
            width: area.width
            height: area.height - y

            CVText {
                objectName: "deleteDataEnableFirst"
                visible: page.hasWallet && !(page.rev, page.dd.cloudSynchronized)
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 2 * page.inset)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Please enable cloud synchronization first."
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
            }

            Column {
                id: form
                objectName: "deleteDataForm"
                visible: page.hasWallet && (page.rev, page.dd.cloudSynchronized)
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 2 * page.inset)
                spacing: 16

                component CheckRow: Item {
                    id: check
                    property string caption
                    property bool ticked: false
                    signal toggled()
                    width: parent ? parent.width : 0
                    height: visible ? 32 : 0
                    Rectangle {
                        id: box
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        radius: 4
                        color: check.ticked ? CorvaneTheme.primary : CorvaneTheme.primaryBackground
                        border.width: check.ticked ? 0 : 1
                        border.color: CorvaneTheme.lineColor
                        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.InOutQuad } }
                        CVIcon {
                            visible: check.ticked
                            anchors.centerIn: parent
                            glyph: 0xF00C
                            size: 11
                            color: "white"
                        }
                    }
                    CVText {
                        anchors.left: box.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: check.caption
                        style: CorvaneTheme.bodyLarge
                    }
                    TapHandler { onTapped: check.toggled() }
                }

                CheckRow {
                    objectName: "deleteContactsRow"
                    visible: page.dd ? (page.rev, page.dd.showsContactsRow) : false
                    caption: "Delete contacts"
                    ticked: page.dd ? (page.rev, page.dd.deleteContacts) : false
                    onToggled: page.dd.toggleContacts()
                }
                CheckRow {
                    objectName: "deleteConfigurationsRow"
                    visible: page.dd ? (page.rev, page.dd.showsConfigurationsRow) : false
                    caption: "Delete configurations"
                    ticked: page.dd ? (page.rev, page.dd.deleteConfigurations) : false
                    onToggled: page.dd.toggleConfigurations()
                }
                Row {
                    width: form.width
                    spacing: 8
                    CVIcon { id: info; glyph: 0xF05A; size: 16; color: CorvaneTheme.secondaryText }
                    CVText {
                        objectName: "deleteDataNote"
                        width: form.width - info.width - 8
                        wrapMode: Text.Wrap
                        text: "Your data saved in the cloud will be deleted and you won't be able to sync it on any device (this won't delete or change your local data)."
                        style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    }
                }
                Item { width: 1; height: 8 }
                CVButtonWidget {
                    objectName: "deleteDataButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.dd ? (page.rev, page.dd.buttonCaption) : ""
                    options: CVButtonOptions {
                        width: Math.min(360, form.width)
                        height: 48
                        borderRadius: 24
                        color: CorvaneTheme.error
                        disabledColor: CorvaneTheme.secondaryBackground
                        disabledTextColor: CorvaneTheme.secondaryText
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                    }
                    action: page.dd && (page.rev, page.dd.buttonEnabled)
                            ? function () { return page.dd.deleteData(); } : undefined
                }
            }

            // No wallet: the centred connect element, or on a phone the pill to the wallets sheet.
            WrapWithModel {
                visible: !page.hasWallet && page.wide
                anchors.centerIn: parent
                width: connect2.implicitWidth
                height: 40
                model: page.dd ? page.dd.connectOrWalletInfoModel2 : null
                onUpdate: page.refresh()
                ConnectOrWalletInfoWidget { id: connect2 }
            }
            Rectangle {
                objectName: "deleteDataConnect"
                visible: !page.hasWallet && !page.wide
                anchors.centerIn: parent
                width: pillRow.implicitWidth + 32
                height: 32
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#F02A5F" }
                    GradientStop { position: 1; color: "#FF7A9A" }
                }
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    CVText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Connect Wallet"
                        style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: "white" })
                    }
                    CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: 0xF1E1; size: 12; color: "white" }
                }
                TapHandler { onTapped: page.dd.connectWallet() }
            }
        }
    }
}
