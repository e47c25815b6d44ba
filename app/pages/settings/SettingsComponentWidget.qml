import QtQuick
import Pelko

// The settings hub of both layouts: the header, the search field, the "Wallets" entry and the
// General, Appearance, Privacy and Others sections, filtered by the query; it scrolls as a whole.
CorvaneView {
    id: root
    objectName: "settingsHub"
    modelType: "SettingsComponentModel"
    property int horizontalPadding: 16
    readonly property SettingsComponentModel hub: model
    readonly property int rev: hub ? hub.revision : 0
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool wide: windowWidth > 767

    onFirstFrame: hub.start()

    function shown(entry) { return hub ? (rev, hub.entryShown(entry, windowWidth)) : false; }
    function sectionShown(section) { return hub ? (rev, hub.sectionShown(section)) : false; }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.fill: parent
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            y: root.hub ? (root.rev, root.hub.pageTopMargin) : 0
            width: scroller.width

            // The header: the phone's top bar, or a large title with the connect element.
            WrapWithModel {
                visible: !root.wide
                width: content.width
                height: visible ? topBar.implicitHeight : 0
                model: root.hub ? root.hub.topBarModel : null
                onUpdate: root.refresh()
                TopBarWidget { id: topBar; objectName: "settingsTopBar"; width: content.width; title: "Settings" }
            }
            Item {
                visible: root.wide
                x: root.horizontalPadding
                width: content.width - 2 * root.horizontalPadding
                height: visible ? 88 : 0
                CVText {
                    objectName: "settingsTitle"
                    ToastKeepOut.title: true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Settings"
                    style: CorvaneTheme.override(CorvaneTheme.displaySmall, { fontWeight: 600 })
                }
                WrapWithModel {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: connect.implicitWidth
                    height: 40
                    model: root.hub ? root.hub.connectOrWalletInfoModel : null
                    onUpdate: root.refresh()
                    ConnectOrWalletInfoWidget { id: connect }
                }
            }

            Item {
                width: content.width
                height: 36 + root.horizontalPadding
                WrapWithModel {
                    x: root.horizontalPadding
                    width: content.width - 2 * root.horizontalPadding
                    height: 36
                    model: root.hub ? root.hub.searchBarModel : null
                    updateOnChange: true
                    onUpdate: root.hub.refresh()
                    SearchBarWidget { objectName: "settingsSearch"; hint: "Search" }
                }
            }

            Column {
                x: root.horizontalPadding
                width: content.width - 2 * root.horizontalPadding

                SettingsRow {
                    objectName: "settingsWallets"
                    visible: root.shown("wallets")
                    caption: "Wallets"
                    subtitle: root.hub ? (root.rev, root.hub.walletAlias) : ""
                    height: visible ? 84 : 0
                    arrow: true
                    action: function () { return root.hub.openWallets(); }
                }
                Item {
                    visible: root.shown("wallets")
                    width: parent.width
                    height: visible ? 1 : 0
                    Rectangle { anchors.fill: parent; color: CorvaneTheme.lineColor }
                }

                SettingsSection {
                    objectName: "settingsGeneral"
                    visible: root.sectionShown("general")
                    heading: "General"
                    SettingsRow {
                        objectName: "settingsFiat"
                        visible: root.shown("fiat")
                        caption: "Set Currency (Fiat)"
                        value: root.hub ? (root.rev, root.hub.fiatValue) : ""
                        arrow: true
                        action: function () { return root.hub.openFiat(); }
                    }
                    SettingsRow {
                        objectName: "settingsDefaultInput"
                        visible: root.shown("defaultInput")
                        caption: "Set default input crypto currency"
                        value: root.hub ? (root.rev, root.hub.defaultInputValue) : ""
                        arrow: true
                        action: function () { return root.hub.openDefaultCrypto(true); }
                    }
                    SettingsRow {
                        objectName: "settingsDefaultOutput"
                        visible: root.shown("defaultOutput")
                        caption: "Set default output crypto currency"
                        value: root.hub ? (root.rev, root.hub.defaultOutputValue) : ""
                        arrow: true
                        action: function () { return root.hub.openDefaultCrypto(false); }
                    }
                    SettingsRow {
                        objectName: "settingsManageCrypto"
                        visible: root.shown("manageCrypto")
                        caption: "Manage crypto"
                        arrow: true
                        action: function () { return root.hub.openManageCrypto(); }
                    }
                    CVText {
                        objectName: "settingsCoinsUnloaded"
                        visible: root.shown("coinsUnloaded")
                        width: parent.width
                        height: visible ? 56 : 0
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        text: "The offered coins could not be loaded."
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    }
                    SettingsRow {
                        objectName: "settingsDataSync"
                        visible: root.shown("dataSync")
                        caption: "Data synchronization"
                        isSwitch: true
                        checked: root.hub ? (root.rev, root.hub.syncSwitchValue) : false
                        onSwitched: function (on) { root.hub.setSyncSwitch(on); }
                    }
                }

                SettingsSection {
                    objectName: "settingsAppearance"
                    visible: root.sectionShown("appearance")
                    heading: "Appearance"
                    SettingsRow {
                        objectName: "settingsLockdown"
                        visible: root.shown("lockdown")
                        caption: "Lockdown time"
                        arrow: true
                        action: function () { return root.hub.openLockdown(); }
                    }
                    SettingsRow {
                        objectName: "settingsDarkTheme"
                        visible: root.shown("darkTheme")
                        caption: "Dark Theme"
                        isSwitch: true
                        checked: root.hub ? (root.rev, CorvaneTheme.dark, root.hub.darkThemeSwitchValue) : false
                        onSwitched: function (on) { root.hub.setDarkTheme(on); }
                    }
                }

                SettingsSection {
                    objectName: "settingsPrivacy"
                    visible: root.sectionShown("privacy")
                    heading: "Privacy"
                    SettingsRow {
                        objectName: "settingsLockWallet"
                        visible: root.shown("lockWallet")
                        caption: "Lock wallet"
                        action: function () { root.hub.lockWallet(); }
                    }
                    SettingsRow {
                        objectName: "settingsBiometric"
                        visible: root.shown("biometric")
                        caption: "Biometric authetication"
                        isSwitch: true
                        checked: root.hub ? (root.rev, root.hub.biometricSwitchValue) : false
                        onSwitched: function (on) { root.hub.setBiometricSwitch(on); }
                    }
                }

                SettingsSection {
                    objectName: "settingsOthers"
                    visible: root.sectionShown("others")
                    heading: "Others"
                    SettingsRow {
                        objectName: "settingsPrivacyPolicy"
                        visible: root.shown("privacyPolicy")
                        caption: "Privacy Policy"
                        action: function () { return root.hub.openPrivacyPolicy(); }
                    }
                    SettingsRow {
                        objectName: "settingsDownloadKeystore"
                        visible: root.shown("downloadKeystore")
                        caption: "Download keystore"
                        action: function () { return root.hub.downloadKeystore(); }
                    }
                    SettingsRow {
                        objectName: "settingsViewMnemonic"
                        visible: root.shown("viewMnemonic")
                        caption: "View mnemonic"
                        action: function () { return root.hub.viewMnemonic(); }
                    }
                    SettingsRow {
                        objectName: "settingsDeleteCloudData"
                        visible: root.shown("deleteCloudData")
                        caption: "Delete cloud data"
                        action: function () { root.hub.openDeleteData(); }
                    }
                    CVText {
                        objectName: "settingsVersion"
                        height: 32
                        verticalAlignment: Text.AlignVCenter
                        text: root.hub ? (root.rev, root.hub.versionLine) : ""
                        style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    }
                }
            }
        }
    }
}
