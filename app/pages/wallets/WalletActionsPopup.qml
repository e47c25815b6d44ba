import QtQuick
import Pelko

// The wallet menu as a pop-up: its top-right corner at `anchor`; a tap outside closes it.
Item {
    id: root
    objectName: "walletActionsPopup"
    property int requestId: 0
    property point anchor: Qt.point(width / 2, height / 2)
    property var afterDisconnect: undefined
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real windowHeight: Window.height > 0 ? Window.height : 844
    width: windowWidth
    height: windowHeight
    implicitWidth: width
    implicitHeight: height

    MouseArea {
        anchors.fill: parent
        onClicked: CVRouter.closeFor(root)
    }
    WalletActionsWidget {
        id: menu
        requestId: root.requestId
        afterDisconnect: root.afterDisconnect
        x: Math.max(8, Math.min(root.anchor.x - width, root.width - width - 8))
        y: Math.max(8, Math.min(root.anchor.y, root.height - height - 8))
    }
}
