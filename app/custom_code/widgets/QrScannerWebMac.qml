import QtQuick
import QtMultimedia
import Pelko

// The camera picture with a 200 x 200 scan window centred in the space the parent gives, and the
// dimmed overlay of width x height over it. `scan(text)` reports the first code read inside the
// window; the holder answers it with onScan.
Item {
    id: root
    signal scan(string text)
    // Frames to read instead of the camera's (tests, screenshots); null opens the camera.
    property QrFrameSource frameSource: null
    property alias stopAfterFirstScan: controller.stopAfterFirstScan
    readonly property alias controller: controller
    readonly property QrFrameSource activeSource: frameSource !== null ? frameSource : camera
    readonly property real spaceWidth: parent ? parent.width : width
    readonly property real spaceHeight: parent ? parent.height : height
    readonly property rect scanWindow: Qt.rect(spaceWidth / 2 - 100, spaceHeight / 2 - 100, 200, 200)

    width: spaceWidth
    height: spaceHeight
    anchors.centerIn: parent

    CameraFrameSource {
        id: camera
        videoOutput: root.frameSource === null ? picture : null
    }

    QrScannerController {
        id: controller
        source: root.activeSource
        viewSize: Qt.size(root.spaceWidth, root.spaceHeight)
        scanWindow: root.scanWindow
        onScan: (text) => root.scan(text)
    }
    Component.onCompleted: controller.start()
    Component.onDestruction: controller.stop()

    Rectangle {
        objectName: "scannerPicture"
        width: root.spaceWidth
        height: root.spaceHeight
        anchors.centerIn: parent
        color: "black"
        VideoOutput {
            id: picture
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectCrop
        }
    }

    ScannerOverlayItem {
        objectName: "scannerOverlay"
        width: root.width
        height: root.height
        anchors.centerIn: parent
        // The window in the overlay's own coordinates (the overlay is centred in the space).
        scanWindow: Qt.rect(root.scanWindow.x - (root.spaceWidth - width) / 2,
                            root.scanWindow.y - (root.spaceHeight - height) / 2, 200, 200)
        borderColor: CorvaneTheme.primary
    }

    CVText {
        objectName: "scannerMessage"
        visible: text.length > 0
        text: root.activeSource ? root.activeSource.message : ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.scanWindow.y + root.scanWindow.height + 24
        width: Math.min(root.width - 32, 320)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: "white" })
    }
}
