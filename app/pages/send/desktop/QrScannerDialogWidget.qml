import QtQuick
import Pelko

// The camera dialog of the scan action: a panel as wide as the window up to 720 and 80 % of its
// height, the header with a close icon, and the camera view clipped by the panel. The first code
// read is left in the state's scanned code and the dialog closes.
CorvaneView {
    id: root
    objectName: "qrScannerDialog"
    modelType: "QrScannerDialogModel"
    readonly property QrScannerDialogModel scanner: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    // The camera view inside (tests hand it pictures instead of the camera).
    readonly property alias camera: camera
    width: Math.min(720, windowWidth)
    height: windowHeight * 0.8
    implicitWidth: width
    implicitHeight: height

    function scanned(text) {
        if (root.scanner && root.scanner.takeCode(text))
            CVRouter.closeFor(root);
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 16
        color: CorvaneTheme.primaryBackground
        clip: true

        WrapWithModel {
            id: header
            x: 16
            y: 16
            width: parent.width - 32
            model: root.scanner ? root.scanner.topBarModel : null
            onUpdate: root.refresh()
            TopBarWidget {
                objectName: "scannerHeader"
                width: header.width
                title: "Scan Qr code"
                leftIcon: 0
                rightIcon: 0xF00D
                rightIconColor: CorvaneTheme.primaryText
                rightAction: function () { CVRouter.closeFor(root); }
            }
        }

        Item {
            id: cameraSpace
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            QrScannerWebMac {
                id: camera
                objectName: "scannerCamera"
                width: root.windowWidth
                height: root.windowHeight
                stopAfterFirstScan: true
                onScan: (text) => root.scanned(text)
            }
        }
    }
}
