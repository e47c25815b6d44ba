import QtQuick
import Pelko

// A page that counts the presses it takes, standing in for a route's page.
CVPage {
    objectName: "pressPage"
    property int presses: 0
    MouseArea {
        anchors.fill: parent
        onPressed: parent.presses++
    }
}
