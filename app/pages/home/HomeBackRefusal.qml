import QtQuick

// The system back action (a phone's back key) never leaves a home: the key is taken here while the
// page is shown, so it neither pops the page nor closes the application. A page pushed over the
// home hides it, and the key is then left to that page.
Shortcut {
    required property Item page
    objectName: "homeBackRefusal"
    sequences: ["Back"]
    context: Qt.WindowShortcut
    enabled: page.visible
    onActivated: {}
}
