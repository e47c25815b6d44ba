import QtQuick
import Pelko

// Asks where a picture comes from: closes with "photoGallery" or "camera"; any other way out
// gives no source.
Rectangle {
    id: root
    width: parent ? parent.width : 390
    implicitHeight: content.implicitHeight
    height: implicitHeight
    color: "#F5F5F5"

    component Divider: Rectangle { width: parent.width; height: 1; color: "#1F000000" }
    component Choice: Rectangle {
        id: choice
        property string label
        property string source
        width: parent.width
        height: 56
        color: area.pressed ? "#E8E8E8" : "#F5F5F5"
        Text {
            anchors.centerIn: parent
            text: choice.label
            font.family: "Roboto"
            font.pixelSize: 20
            font.weight: 600
            color: "#FF111417"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: CVRouter.closeFor(root, choice.source)
        }
    }

    Column {
        id: content
        width: parent.width
        Item { width: 1; height: 8 }
        Rectangle {
            width: parent.width
            height: 48
            color: "#F5F5F5"
            Text {
                objectName: "mediaSourceTitle"
                anchors.centerIn: parent
                text: "Choose Source"
                font.family: "Roboto"
                font.pixelSize: 20
                font.weight: 500
                color: "#A6111417"
            }
        }
        Divider {}
        Choice { objectName: "mediaSourceGallery"; label: "Gallery"; source: "photoGallery" }
        Divider {}
        Choice { objectName: "mediaSourceCamera"; label: "Camera"; source: "camera" }
        Divider {}
        Item { width: 1; height: 10 }
    }
}
