import QtQuick
import Pelko

// The per-wallet menu as an anchored pop-up: its top-right corner at the anchor (desktop rows) or
// its centre on it (phone list). A click outside the menu closes it.
Item {
    id: root
    objectName: "walletActionsPopup"
    property real anchorX: 0
    property real anchorY: 0
    property bool centred: false
    property QtObject session
    width: Window.width > 0 ? Window.width : 390
    height: Window.height > 0 ? Window.height : 844

    MouseArea {
        anchors.fill: parent
        onClicked: CVRouter.closeFor(root)
    }
    Loader {
        id: menu
        readonly property real w: item ? item.width : 0
        readonly property real h: item ? item.height : 0
        x: Math.max(0, Math.min(root.width - w, root.centred ? root.anchorX - w / 2 : root.anchorX - w))
        y: Math.max(0, Math.min(root.height - h, root.centred ? root.anchorY - h / 2 : root.anchorY))
        opacity: status === Loader.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Component.onCompleted: setSource(Qt.resolvedUrl("../WalletActionsWidget.qml"), {
            afterDisconnect: function () { if (root.session) root.session.afterDisconnect(); }
        })
        // Clicks on the menu stay in it.
        MouseArea { anchors.fill: parent; z: -1 }
    }
}
