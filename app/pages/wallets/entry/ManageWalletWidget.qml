import QtQuick
import Pelko

// The phone wallet menu: create, import, keystore (each after the privacy check, closing what
// holds the menu first), and the other wallets announced with a rotating logo.
CorvaneView {
    id: root
    objectName: "manageWallet"
    modelType: "ManageWalletModel"
    readonly property ManageWalletModel mw: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    implicitWidth: 390
    implicitHeight: column.height

    onFirstFrame: if (mw) mw.start()

    component MenuRow: Item {
        id: menuRow
        property int option: 0
        property string text
        property int glyph: 0
        property int leadingKind: 0
        property color textColor: CorvaneTheme.primaryText
        width: column.width
        height: 56
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Item {
                width: 24
                height: 24
                CVIcon { visible: menuRow.leadingKind === 0; glyph: menuRow.glyph; size: 24; color: "#F02A5F" }
                KeyImage { visible: menuRow.leadingKind === 1; size: 24; name: "pinkKey.png" }
                OtherWalletLogo {
                    objectName: "menuOtherWalletsLogo"
                    visible: menuRow.leadingKind === 2
                    size: 24
                    radius: 6
                    name: root.mw ? root.mw.logoFile : ""
                    source: root.mw ? root.mw.logoSource : ""
                }
            }
            CVText {
                anchors.verticalCenter: parent.verticalCenter
                text: menuRow.text
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: menuRow.textColor })
            }
        }
        TapHandler {
            enabled: menuRow.option > 0
            onTapped: root.mw.runEntry(menuRow.option, root.windowWidth)
        }
    }

    Column {
        id: column
        width: root.width
        MenuRow { objectName: "menuCreate"; option: 1; glyph: 0xE148; text: "Create new wallet" }
        MenuRow { objectName: "menuImport"; option: 2; glyph: 0xF181; text: "Import existing wallet" }
        MenuRow { objectName: "menuKeystore"; option: 3; leadingKind: 1; text: "Import from keystore file" }
        MenuRow { objectName: "menuOtherWallets"; leadingKind: 2; text: "Connect to other wallets"; textColor: "#848E9C" }
    }
}
