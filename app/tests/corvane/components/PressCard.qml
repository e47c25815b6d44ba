import QtQuick
import Pelko

// A dialog or sheet as large as the window that counts the presses it takes; `cvLayoutKey` names
// the view it shows.
Rectangle {
    id: card
    objectName: "pressCard"
    property int presses: 0
    property int cvLayoutKey: 0
    width: Window.width
    height: Window.height
    implicitWidth: width
    implicitHeight: height
    color: "grey"
    MouseArea {
        anchors.fill: parent
        onPressed: card.presses++
    }
}
