import QtQuick
import Pelko

// One movement of a coin: an arrow in a circle, "Received" or "Sent" with the signed amount, the
// other party and the date; a divider under it.
CorvaneView {
    id: root
    modelType: "CoinTransactionItemModel"
    property var transaction
    property bool showDivider: true
    readonly property CoinTransactionItemModel item: model
    readonly property int rev: item ? item.revision : 0
    readonly property bool received: item ? (rev, item.isReceived) : false
    implicitWidth: 360
    implicitHeight: 64 + (showDivider ? 1 : 0)

    // The row is kept by its place in the list: a new transaction at that place is looked at again.
    onTransactionChanged: if (model) model.show(transaction)
    onModelChanged: if (model) model.show(transaction)
    onFirstFrame: model.show(transaction)

    Rectangle {
        id: circle
        x: 12
        anchors.verticalCenter: block.verticalCenter
        width: 36
        height: 36
        radius: 18
        color: CorvaneTheme.secondaryBackground
        CVIcon {
            objectName: "txArrow"
            anchors.centerIn: parent
            glyph: root.received ? 0xE5DB : 0xE5D8
            size: 18
            color: root.received ? CorvaneTheme.success : CorvaneTheme.primaryText
        }
    }
    Column {
        id: block
        anchors.left: circle.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: (64 - height) / 2
        spacing: 4
        Item {
            width: parent.width
            height: direction.implicitHeight
            CVText {
                id: direction
                objectName: "txDirection"
                text: root.received ? "Received" : "Sent"
                style: CorvaneTheme.titleSmall
            }
            CVText {
                objectName: "txAmount"
                anchors.right: parent.right
                text: root.item ? (root.rev, root.item.amountText(root.transaction)) : ""
                style: CorvaneTheme.override(CorvaneTheme.titleSmall, {
                    color: root.received ? CorvaneTheme.success : CorvaneTheme.secondaryText })
            }
        }
        Item {
            width: parent.width
            height: party.implicitHeight
            CVText {
                id: party
                objectName: "txParty"
                width: parent.width - date.implicitWidth - 12
                elide: Text.ElideRight
                text: root.item ? (root.rev, root.item.partyText(root.transaction)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }
            CVText {
                id: date
                objectName: "txDate"
                anchors.right: parent.right
                text: root.item ? (root.rev, root.item.dateText(root.transaction)) : ""
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }
        }
    }
    Rectangle {
        visible: root.showDivider
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: CorvaneTheme.lineColor
    }
}
