import QtQuick
import QtQuick.Controls.Basic
import Pelko

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 800
    visible: true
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

    RouterView { objectName: "routerView" }
    ToastOverlay { objectName: "toastOverlay" }
}
