import QtQuick
import Pelko

// The default asset chooser in a centred dialog card: at most 40 % of a window at least 767 wide
// (else the window's width) and at most 80 % of its height.
CorvaneView {
    id: root
    objectName: "defaultCryptoDialog"
    modelType: "DefaultCryptoDialogModel"
    property bool isInput: true
    readonly property DefaultCryptoDialogModel dialog: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: windowWidth >= 767 ? windowWidth * 0.4 : windowWidth
    height: Math.min(windowHeight * 0.8, chooser.implicitHeight + 48)
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: CorvaneTheme.primaryBackground
        WrapWithModel {
            id: wrap
            x: 24; y: 24
            width: root.width - 48
            height: root.height - 48
            model: root.dialog ? root.dialog.defaultCryptoComponentModel : null
            DefaultCryptoComponentWidget { id: chooser; width: wrap.width; height: wrap.height; isInput: root.isInput }
        }
    }
}
