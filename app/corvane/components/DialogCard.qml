import QtQuick
import Pelko

// The card of the confirm and info dialogs: title, a scrolling message and a row of buttons.
CorvaneView {
    id: root
    property string title
    property string message
    default property alias buttons: buttonRow.data
    // A card that grows with its message (to the window's height less a margin, scrolling beyond)
    // instead of keeping the confirm and info dialogs' 200.
    property bool fitsMessage: false
    readonly property real windowWidth: Window.width > 0 ? Window.width : 400
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property real inner: CVUtil.isWide(windowWidth) ? 24 : 16
    readonly property real fittedHeight: 2 * inner + titleText.height + 16 + messageText.height + 8 + buttonRow.height
    width: CVUtil.dialogCardWidth(windowWidth)
    height: fitsMessage ? Math.min(Math.ceil(fittedHeight), windowHeight - 32) : 200
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
        clip: true

        Column {
            x: root.inner
            y: root.inner
            width: parent.width - 2 * root.inner
            height: parent.height - 2 * root.inner
            spacing: 0
            CVText {
                id: titleText
                objectName: "dialogTitle"
                width: parent.width
                elide: Text.ElideRight
                text: root.title.length > 0 ? root.title : "Title"
                style: CorvaneTheme.headlineMedium
            }
            Item { width: 1; height: 16 }
            Flickable {
                id: scroller
                objectName: "dialogMessageArea"
                width: parent.width
                height: parent.height - titleText.height - 16 - buttonRow.height
                contentHeight: messageText.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                CVText {
                    id: messageText
                    objectName: "dialogMessage"
                    width: scroller.width
                    wrapMode: Text.Wrap
                    text: root.message.length > 0 ? root.message : "Message"
                    style: CorvaneTheme.bodyLarge
                }
            }
            Row {
                id: buttonRow
                anchors.right: parent.right
                spacing: 8
                height: 40
            }
        }
    }
}
