import QtQuick
import QtMultimedia
import Pelko

// The camera preview of the picture picker: the live picture with "Cancel" and "Take picture". It
// closes with true once the still is taken (the holder reads it from `model`) and with false on
// "Cancel"; the camera runs only while it is shown.
Item {
    id: root
    property CameraCaptureModel model: null
    readonly property real windowWidth: Window.width > 0 ? Window.width : 400
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property bool canTake: model !== null && model.canTake
    width: Math.min(windowWidth - 32, 560)
    height: content.implicitHeight + 32
    implicitWidth: width
    implicitHeight: height

    Component.onCompleted: if (model) model.start(picture)
    Component.onDestruction: if (model) model.stop()
    Connections {
        target: root.model
        function onPictureTaken() { CVRouter.closeFor(root, true); }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
    }

    Column {
        id: content
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 16

        Rectangle {
            objectName: "cameraPreview"
            width: parent.width
            height: Math.max(120, Math.min(width * 3 / 4, root.windowHeight - 160))
            radius: 8
            color: "black"
            clip: true
            VideoOutput {
                id: picture
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
            }
            CVSpinner {
                anchors.centerIn: parent
                visible: root.model !== null && (!root.model.ready || root.model.busy) && root.model.message.length === 0
            }
            CVText {
                objectName: "cameraMessage"
                visible: text.length > 0
                text: root.model ? root.model.message : ""
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: "white" })
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            CVButtonWidget {
                objectName: "cameraCancel"
                text: "Cancel"
                options: CVButtonOptions {
                    height: 40; color: "transparent"; borderRadius: 12; borderWidth: 1; borderColor: "transparent"
                    paddingLeft: 16; paddingRight: 16
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
                }
                action: function () { CVRouter.closeFor(root, false); }
            }
            CVButtonWidget {
                objectName: "cameraTake"
                text: "Take picture"
                showLoadingIndicator: false
                options: CVButtonOptions {
                    height: 40; color: CorvaneTheme.primary; borderRadius: 12; borderWidth: 0
                    paddingLeft: 16; paddingRight: 16
                    disabledColor: CorvaneTheme.secondaryBackground
                    disabledTextColor: CorvaneTheme.secondaryText
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: root.canTake ? function () { root.model.capture(); } : undefined
            }
        }
    }
}
