import QtQuick
import Pelko

// The phone row of a transaction: logo, direction and amount, then the counterparty (or the date)
// and the fiat value; a tap anywhere opens the explorer.
CorvaneView {
    id: root
    modelType: "TransactionItemModel"
    property bool showCounterparty: true
    property var transaction
    property var chain
    property int category: 0
    // The page's revision: texts follow every rebuild of the page.
    property int pageRevision: 0
    readonly property TransactionItemModel row: model
    readonly property int rev: (row ? row.revision : 0) + pageRevision
    implicitWidth: 390
    implicitHeight: 64

    onFirstFrame: row.lookupContact(transaction, category)

    HistoryChainLogo {
        id: logo
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        chain: root.chain
    }
    Column {
        x: logo.x + logo.width + 12
        width: root.width - x - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Item {
            width: parent.width
            height: direction.implicitHeight
            CVText {
                id: direction
                objectName: "rowDirection"
                text: root.row ? root.row.categoryText(root.category) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontWeight: 500 })
            }
            CVText {
                objectName: "rowAmount"
                anchors.right: parent.right
                text: root.row ? (root.rev, root.row.amountText(root.transaction, root.category)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, {
                    fontWeight: 500,
                    color: root.row && root.row.amountTone(root.transaction, root.category, false) === "success"
                           ? CorvaneTheme.success : CorvaneTheme.secondaryText })
            }
        }
        Item {
            width: parent.width
            height: counterparty.implicitHeight
            CVText {
                id: counterparty
                objectName: "rowCounterparty"
                width: parent.width - fiat.implicitWidth - 8
                elide: Text.ElideRight
                text: root.row ? (root.rev, root.row.secondLine(root.transaction, root.category, root.showCounterparty)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            CVText {
                id: fiat
                objectName: "rowFiat"
                anchors.right: parent.right
                text: root.row ? (root.rev, root.row.fiatText(root.transaction, root.category, root.chain, false)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: CorvaneTheme.lineColor
    }
    TapHandler {
        onTapped: root.row.openExplorer(root.transaction, root.category, root.chain)
    }
}
