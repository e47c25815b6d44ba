import QtQuick
import Pelko

// The splash: the logo, 100 x 100, centred on a transparent page.
Item {
    objectName: "splash"
    anchors.fill: parent
    Image {
        objectName: "splashLogo"
        anchors.centerIn: parent
        width: 100
        height: 100
        sourceSize: Qt.size(200, 200)
        fillMode: Image.PreserveAspectFit
        source: "qrc:/Pelko/assets/images/logo.svg"
    }
}
