import QtQuick
import Pelko

// The desktop dialog of the keystore import: a 500 x 500 panel with the header and the form.
CorvaneView {
    id: root
    objectName: "setupKeystoreDialog"
    modelType: "SetupKeystoreDesktopModel"
    readonly property SetupKeystoreDesktopModel sk: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 500
    readonly property real windowHeight: Window.height > 0 ? Window.height : 500
    width: Math.min(500, windowWidth - 32)
    height: Math.min(500, windowHeight - 32)
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: sk.start()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: CorvaneTheme.primaryBackground
        TapHandler { onTapped: root.unfocus() }
    }
    WrapWithModel {
        id: header
        y: 24
        x: 24
        width: root.width - 48
        model: root.sk ? root.sk.topBarModel : null
        onUpdate: root.refresh()
        TopBarWidget {
            objectName: "topBar"
            width: root.width - 48
            title: "Upload keystore file"
            leftIcon: 0xF053
            leftAction: function () { CVRouter.closeFor(root); }
        }
    }
    WrapWithModel {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        x: 24
        width: root.width - 48
        model: root.sk ? root.sk.importKeystoreModel : null
        onUpdate: root.refresh()
        ImportKeystoreWidget {}
    }
}
