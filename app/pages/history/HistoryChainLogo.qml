import QtQuick
import Pelko

// A row's coin logo; a neutral disc for a chain that is not offered.
Item {
    id: root
    property var chain
    implicitWidth: 28
    implicitHeight: 28
    AssetImg {
        anchors.fill: parent
        visible: root.chain !== undefined && root.chain !== null
        chain: root.chain
        fit: "cover"
    }
    Rectangle {
        objectName: "neutralLogo"
        anchors.fill: parent
        visible: root.chain === undefined || root.chain === null
        radius: width / 2
        color: CorvaneTheme.lineColor
    }
}
