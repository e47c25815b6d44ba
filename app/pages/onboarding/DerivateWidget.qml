import QtQuick
import Pelko

// The wallet-building dialog: no controls, only that work is going on. Its model builds the
// wallet once after the first frame and the dialog then closes itself with the outcome.
CorvaneView {
    id: root
    objectName: "derivateDialog"
    modelType: "DerivateModel"
    property int jobId: 0
    readonly property DerivateModel derivate: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 400
    width: Math.min(500, windowWidth - 32)
    height: Math.min(500, column.implicitHeight + 64)
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: derivate.start(jobId).then(function (result) { CVRouter.closeFor(root, result); })

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: CorvaneTheme.secondaryBackground

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 20
            CVText {
                objectName: "derivateTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                // isUpdate is read too: it notifies once the job has started.
                text: root.derivate && (root.derivate.isUpdate || root.derivate.isUpdateJob(root.jobId))
                      ? "Updating your wallet" : "Creating your wallet"
                style: CorvaneTheme.titleLarge
            }
            BuildingAnimation {
                objectName: "derivateAnimation"
                anchors.horizontalCenter: parent.horizontalCenter
            }
            CVText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "This process might take a bit..."
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: CorvaneTheme.secondaryText })
            }
        }
    }
}
