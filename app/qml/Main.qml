import QtQuick
import QtQuick.Controls.Basic
import Pelko

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    // loadMainWindow bounds this by the screen and then shows the window.
    width: 1280
    height: 800
    title: "Pelko App"
    color: CorvaneTheme.primaryBackground
    palette.window: CorvaneTheme.primaryBackground
    palette.windowText: CorvaneTheme.primaryText
    palette.base: CorvaneTheme.secondaryBackground
    palette.text: CorvaneTheme.primaryText
    palette.button: CorvaneTheme.secondaryBackground
    palette.buttonText: CorvaneTheme.primaryText
    palette.highlight: CorvaneTheme.primary
    Behavior on color { ColorAnimation { duration: 200 } }

    RouterView { id: routerView; objectName: "routerView" }
    ToastOverlay { objectName: "toastOverlay"; avoid: routerView.topCard }

    // A secure store that cannot be read stops the start: say so and offer a retry.
    Rectangle {
        readonly property var startup: typeof appStartup !== "undefined" ? appStartup : null
        objectName: "startupError"
        anchors.fill: parent
        visible: startup !== null && startup.status === 3
        color: CorvaneTheme.primaryBackground
        z: 2000
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 20
            CVText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: parent.parent.startup ? parent.parent.startup.errorText : ""
                style: CorvaneTheme.bodyLarge
            }
            CVButtonWidget {
                objectName: "startupRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try again"
                options: CVButtonOptions {
                    height: 40; borderRadius: 12; paddingLeft: 20; paddingRight: 20
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { appStartup.retry(); }
            }
        }
    }
}
