import QtQuick
import Pelko

// An address of the contact: the chain's logo and name over the shortened address.
Item {
    id: root
    property var row: ({})
    property bool inset: false
    implicitWidth: 390
    implicitHeight: 64

    HistoryChainLogo {
        id: logo
        x: 16
        width: 32
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        chain: root.row.chain
    }
    Column {
        x: logo.x + logo.width + 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        CVText {
            objectName: "addressChain"
            text: root.row.chainName !== "" ? root.row.chainName : "Cacao"
            style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500 })
        }
        CVText {
            objectName: "addressText"
            text: root.row.shortText
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
    }
    Rectangle {
        visible: !(root.inset && root.row.isLast)
        anchors.bottom: parent.bottom
        x: root.inset ? 16 : 0
        width: root.width - 2 * x
        height: 1
        color: CorvaneTheme.lineColor
    }
}
