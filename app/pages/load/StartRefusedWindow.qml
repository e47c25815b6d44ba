import QtQuick
import Pelko

// Shown in place of the application when it must not start (it already runs on the same wallet
// data, or the folder of that data cannot be used): the reason and one button that ends this
// start. Return and Escape press it too.
Window {
    id: window
    objectName: "startRefusedWindow"
    property string message: ""
    width: 440
    // Room for a message that names a long folder.
    height: Math.max(240, content.implicitHeight + 48)
    minimumWidth: 280
    minimumHeight: 200
    title: "Pelko App"
    color: CorvaneTheme.primaryBackground

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 24
        CVText {
            objectName: "startRefusedText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            text: window.message
            style: CorvaneTheme.bodyLarge
        }
        CVButtonWidget {
            id: closeButton
            objectName: "startRefusedClose"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Close"
            focus: true
            showLoadingIndicator: false
            options: CVButtonOptions {
                height: 40; borderRadius: 12; paddingLeft: 24; paddingRight: 24
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
            action: function () { window.close(); }
            Keys.onReturnPressed: press()
            Keys.onEnterPressed: press()
            Keys.onEscapePressed: press()
        }
    }
}
