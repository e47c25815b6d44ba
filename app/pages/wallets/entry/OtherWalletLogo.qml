import QtQuick
import Pelko

// The logo of another wallet. Loaded from `source` when the deployment names an address (a logo
// that cannot be loaded leaves the box empty); else the bundled logo `asset` when the screen names
// one; else a neutral placeholder of our own: the wallet's initial on a plain tile.
Item {
    id: root
    // The image file the screen names ("coinbase.png"); also picks the placeholder's initial.
    property string name
    property url source
    // A logo among the application's images, by bare file name ("coinbase.svg").
    property string asset
    readonly property bool remote: source.toString().length > 0
    property real size: 40
    property real radius: 8
    implicitWidth: size
    implicitHeight: size
    readonly property string initial: ({
        "vultsig.png": "V", "trustWallet.png": "T", "coinbase.png": "C"
    })[name] || "?"

    Image {
        objectName: "otherWalletImage"
        anchors.fill: parent
        visible: root.remote
        source: root.source
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(root.size * 2, root.size * 2)
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    }
    Image {
        objectName: "otherWalletAsset"
        anchors.fill: parent
        visible: !root.remote && root.asset.length > 0
        // Drawn at the size it is shown, so an SVG stays sharp.
        source: root.asset.length > 0 ? "qrc:/Pelko/assets/images/" + root.asset : ""
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(root.size, root.size)
    }
    Rectangle {
        objectName: "otherWalletPlaceholder"
        anchors.fill: parent
        visible: !root.remote && root.asset.length === 0
        radius: root.radius
        color: CorvaneTheme.lineColor
        border.width: 1
        border.color: CorvaneTheme.secondaryText
        CVText {
            anchors.centerIn: parent
            text: root.initial
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText, fontSize: Math.max(9, root.size * 0.45) })
        }
    }
}
