import QtQuick
import Pelko

// The questions about held payments: the one before the password beside held payments no node
// shows, and the offer of a way forward from a hold the application cannot settle. The shared
// confirmation card keeps a fixed height and scrolls its message; this one grows to show it
// whole, however many payments and digits it names.
ConfirmDialogWidget {
    id: root
    height: Math.max(200, 2 * inner + titleLine.implicitHeight + 16 + wholeMessage.implicitHeight + 40 + 4)
    implicitHeight: height

    // Measures only: the card draws the texts.
    CVText {
        id: titleLine
        visible: false
        text: root.title
        style: CorvaneTheme.headlineMedium
    }
    CVText {
        id: wholeMessage
        visible: false
        width: root.width - 2 * root.inner
        wrapMode: Text.Wrap
        text: root.message
        style: CorvaneTheme.bodyLarge
    }
}
