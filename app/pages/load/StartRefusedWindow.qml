import QtQuick
import Pelko

// Shown in place of the application when it must not start (it already runs on the same wallet
// data): the reason and one button that ends this start. Return and Escape press it too.
Window {
    id: window
    objectName: "startRefusedWindow"
    property string message: ""
    width: 440
    height: 240
    minimumWidth: 280
    minimumHeight: 200
    title: "Pelko App"
    color: CorvaneTheme.primaryBackground

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 24
        CVText {
            objectName: "startRefusedText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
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
