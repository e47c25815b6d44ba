import QtQuick
import QtQuick.Shapes
import Pelko

// The desktop connect element at the top right of desktop pages: while the wallet is locked a
// pill ("Unlock wallet" with wallets, "Connect wallet" without) that opens the unlock sheet or the
// wallets dialog's welcome view; when unlocked, or with `isHomePage`, the current-wallet button.
// The host's callbacks (onConnected, onSwapConnected, onConnectStart) are the functions
// `connectedAction`, `swapConnectedAction`, `connectStartAction`, or C++ callbacks set on the
// model (ConnectOrWalletInfoModel::setCallbacks).
CorvaneView {
    id: root
    objectName: "connectOrWalletInfo"
    modelType: "ConnectOrWalletInfoModel"
    property var connectedAction
    property var swapConnectedAction
    property var connectStartAction
    property bool isHomePage: false
    property bool isTransactionDesktopPage: false
    property bool isSwapPage: false
    readonly property ConnectOrWalletInfoModel cw: model
    readonly property bool showsWalletButton: isHomePage || (cw ? cw.isUnlocked : false)
    implicitWidth: showsWalletButton ? info.implicitWidth : pill.width
    implicitHeight: 40

    onFirstFrame: refresh()

    WrapWithModel {
        id: info
        visible: root.showsWalletButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: button.implicitWidth
        width: button.implicitWidth
        height: 40
        model: root.cw ? root.cw.currentWalletInfoModel : null
        onUpdate: root.refresh()
        CurrentWalletInfoWidget { id: button }
    }
    Item {
        id: pill
        objectName: "connectPill"
        // Pressed next at a locked start: notices keep off it.
        ToastKeepOut.next: visible
        visible: !root.showsWalletButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: pillRow.implicitWidth + 40
        height: 40
        // Fully rounded, with a diagonal gradient: the lighter shade at the top end corner, the
        // accent pink at the bottom start corner.
        Shape {
            objectName: "connectPillFill"
            anchors.fill: parent
            // Smooth round ends on the hardware renderers.
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                readonly property real r: pill.height / 2
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: pill.width; y1: 0
                    x2: 0; y2: pill.height
                    GradientStop { position: 0; color: "#FF7A9A" }
                    GradientStop { position: 1; color: "#F02A5F" }
                }
                startX: r; startY: 0
                PathLine { x: pill.width - pill.height / 2; y: 0 }
                PathArc { x: pill.width - pill.height / 2; y: pill.height; radiusX: pill.height / 2; radiusY: pill.height / 2 }
                PathLine { x: pill.height / 2; y: pill.height }
                PathArc { x: pill.height / 2; y: 0; radiusX: pill.height / 2; radiusY: pill.height / 2 }
            }
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            CVText {
                objectName: "connectPillLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.cw ? root.cw.pillLabel(root.cw.walletCount) : "Connect wallet"
                style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: "white" })
            }
            CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: 0xF8CE; size: 12; color: "white" }
        }
        TapHandler { onTapped: root.cw.tapPill(root) }
    }
}
