import QtQuick
import Pelko

// The desktop row of a transaction in five columns: direction, asset, address and contact, amount
// with its fiat value, and the Details button that opens the explorer.
CorvaneView {
    id: root
    modelType: "TxInListDesktopModel"
    property var transaction
    property int category: 0
    property var chain
    property bool isLast: false
    property bool showContact: true
    property int pageRevision: 0
    readonly property TxInListDesktopModel row: model
    readonly property int rev: (row ? row.revision : 0) + pageRevision
    readonly property bool received: category === 1
    // Column widths, shared with the page's column header.
    readonly property real unit: width / 20
    implicitWidth: 900
    implicitHeight: 68

    onFirstFrame: if (showContact) row.lookupContact(transaction, category)

    Row {
        x: 16
        width: root.width - 32
        height: root.height
        // 1. Direction.
        Item {
            width: root.unit * 4 - 16
            height: parent.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Rectangle {
                    width: 28; height: 28; radius: 14
                    color: CorvaneTheme.secondaryBackground
                    CVIcon {
                        anchors.centerIn: parent
                        glyph: root.received ? 0xE5DB : 0xE5D8
                        size: 16
                        color: CorvaneTheme.secondaryText
                    }
                }
                CVText {
                    objectName: "rowDirection"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.row ? root.row.categoryText(root.category) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500 })
                }
            }
        }
        // 2. Asset.
        Item {
            width: root.unit * 4
            height: parent.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                HistoryChainLogo { chain: root.chain }
                CVText {
                    objectName: "rowAsset"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.row ? (root.rev, root.row.abbreviationText(root.transaction, root.chain)) : ""
                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500 })
                }
            }
        }
        // 3. Address and contact, centred.
        Column {
            width: root.unit * 5
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            CVText {
                objectName: "rowAddress"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.row ? root.row.addressText(root.transaction, root.category) : ""
                style: CorvaneTheme.bodyLarge
            }
            CVText {
                objectName: "rowContact"
                visible: root.showContact
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: root.row ? (root.rev, root.row.contactLine()) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }
        // 4. Amount and fiat value, centred.
        Column {
            width: root.unit * 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            CVText {
                objectName: "rowAmount"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.row ? (root.rev, root.row.amountText(root.transaction, root.category)) : ""
                readonly property string tone: root.row ? root.row.amountTone(root.transaction, root.category, true) : "grey"
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, {
                    fontWeight: 500,
                    color: tone === "success" ? CorvaneTheme.success : (tone === "error" ? CorvaneTheme.error : CorvaneTheme.secondaryText) })
            }
            CVText {
                objectName: "rowFiat"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.row ? (root.rev, root.row.fiatText(root.transaction, root.category, root.chain, true)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }
        // 5. Details.
        Item {
            width: root.unit * 3
            height: parent.height
            CorvaneIconButton {
                objectName: "rowDetails"
                visible: root.row ? root.row.offersExplorer(root.category) : false
                anchors.centerIn: parent
                glyph: 0xE89E
                iconSize: 18
                buttonSize: 60
                borderRadius: 30
                iconColor: CorvaneTheme.secondaryText
                action: function () { root.row.openExplorer(root.transaction, root.category, root.chain); }
            }
        }
    }
    Rectangle {
        visible: !root.isLast
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: CorvaneTheme.lineColor
    }
}
