import QtQuick
import Pelko

// A dialog card of a chosen height with its title at the top, as the desktop send dialog's.
Rectangle {
    property real cardHeight: 700
    objectName: "tallDialog"
    width: Math.min(480, Window.width - 32)
    height: cardHeight
    radius: 12
    color: CorvaneTheme.primaryBackground
    CVText {
        objectName: "tallDialogTitle"
        x: 24
        y: 24
        text: "Transaction"
        style: CorvaneTheme.headlineMedium
    }
}
