import QtQuick
import Pelko

// The current-wallet button: the alias and a chevron that opens the wallet list (the desktop
// dialog above 767, else the phone sheet).
CorvaneView {
    id: root
    objectName: "currentWalletInfo"
    modelType: "CurrentWalletInfoModel"
    readonly property CurrentWalletInfoModel ci: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    implicitWidth: row.implicitWidth
    implicitHeight: 40

    onFirstFrame: refresh()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        CVText {
            objectName: "currentWalletName"
            ToastKeepOut.title: true
            visible: text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.ci ? root.ci.currentAlias : ""
            style: CorvaneTheme.bodyLarge
        }
        CorvaneIconButton {
            objectName: "currentWalletChevron"
            glyph: 0xF078
            iconSize: 14
            iconColor: CorvaneTheme.primary
            buttonSize: 40
            borderRadius: 20
            borderColor: "transparent"
            borderWidth: 1
            hoverColor: CorvaneTheme.hover
            action: function () { root.ci.openWallets(root.windowWidth); }
        }
    }
}
