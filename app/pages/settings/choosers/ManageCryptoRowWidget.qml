import QtQuick
import Pelko

// One offered asset: logo with its network badge, abbreviation over name, and its switch.
CorvaneView {
    id: root
    modelType: "ManageCryptoRowModel"
    property var chain
    property int index: -1
    readonly property ManageCryptoRowModel row: model
    implicitWidth: 390
    implicitHeight: 61

    onRowChanged: if (row) row.setChain(chain)
    onChainChanged: if (row) row.setChain(chain)

    AssetImg {
        id: logo
        width: 28; height: 28
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        chain: root.chain
        fit: "cover"
    }
    Column {
        anchors.left: logo.right
        anchors.leftMargin: 10
        anchors.right: toggle.left
        anchors.rightMargin: 8
        anchors.verticalCenter: logo.verticalCenter
        CVText {
            objectName: "manageAbbreviation"
            width: parent.width
            elide: Text.ElideRight
            text: root.row ? (root.row.revision, root.row.abbreviationText()) : ""
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, { fontSize: 14 })
        }
        CVText {
            objectName: "manageName"
            width: parent.width
            elide: Text.ElideRight
            text: root.row ? (root.row.revision, root.row.nameText()) : ""
            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
        }
    }
    ChooserSwitch {
        id: toggle
        objectName: "manageSwitch"
        anchors.right: parent.right
        anchors.verticalCenter: logo.verticalCenter
        checked: root.row ? root.row.switchValue : true
        onToggled: value => root.row.toggle(value)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: CorvaneTheme.lineColor
    }
}
