import QtQuick
import Pelko

// The details of a swap quote: header "Swap" with a close icon, then the memo's parts in the
// "Memo" card and where the output goes in the "Outbound" card. A memo that does not split shows
// the header alone. As the phone's sheet it fills the width with rounded top corners; inside the
// desktop dialog it takes the dialog's size.
CorvaneView {
    id: root
    objectName: "swapDetails"
    modelType: "SwapDetailsModel"
    property string memo
    property real amount: 0
    // Unused here; the desktop dialog is opened with it.
    property int provider: 0
    property var closeAction: function () { CVRouter.closeFor(root); }
    property int inset: 16
    // False inside the desktop dialog, which draws the panel itself.
    property bool sheet: true
    readonly property SwapDetailsModel details: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real windowHeight: Window.height > 0 ? Window.height : 844
    readonly property real contentHeight: column.y + column.implicitHeight + 16
    width: windowWidth
    height: Math.min(contentHeight, windowHeight * 0.85)
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: {
        if (details)
            details.digestMemo(root.memo, root.amount);
        root.refresh();
    }

    component Card: Rectangle {
        id: card
        property var lines: []
        default property alias extra: more.data
        x: root.inset
        width: column.width - 2 * root.inset
        height: lineColumn.implicitHeight + 32
        radius: 12
        color: CorvaneTheme.secondaryBackground
        border.width: 1
        border.color: CorvaneTheme.primary
        Column {
            id: lineColumn
            x: 16
            y: 16
            width: card.width - 32
            spacing: 16
            Repeater {
                model: card.lines
                Item {
                    objectName: "swapDetailsLine" + modelData.name
                    property string value: modelData.value
                    width: lineColumn.width
                    height: Math.max(label.implicitHeight, valueText.implicitHeight)
                    CVText {
                        id: label
                        objectName: "swapDetailsLabel" + modelData.name
                        text: modelData.label
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    }
                    CVText {
                        id: valueText
                        objectName: "swapDetailsValue" + modelData.name
                        anchors.right: parent.right
                        width: Math.min(implicitWidth, parent.width - label.implicitWidth - 16)
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.WrapAnywhere
                        text: modelData.value
                        style: CorvaneTheme.bodyMedium
                    }
                }
            }
            Column {
                id: more
                width: lineColumn.width
            }
        }
    }

    // Only the two top corners are rounded on the phone: the rounded rectangle runs on below the clip.
    Item {
        visible: root.sheet
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: CorvaneTheme.primaryBackground
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: root.contentHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            // The dialog already sets the view 24 below its top.
            y: root.sheet ? 16 : 0
            width: root.width
            spacing: 16

            WrapWithModel {
                width: parent.width
                height: header.implicitHeight
                model: root.details ? root.details.topBarModel : null
                TopBarWidget {
                    id: header
                    objectName: "swapDetailsHeader"
                    width: parent.width
                    title: "Swap"
                    windowWidth: root.width
                    rightIcon: 0xF00D
                    rightIconColor: CorvaneTheme.secondaryText
                    rightAction: function () { return root.closeAction(); }
                }
            }

            CVText {
                objectName: "swapDetailsMemoTitle"
                visible: root.details ? (root.details.revision, root.details.hasDigest) : false
                x: root.inset
                text: "Memo"
                style: CorvaneTheme.titleSmall
            }
            Card {
                objectName: "swapDetailsMemoCard"
                visible: root.details ? (root.details.revision, root.details.hasDigest) : false
                lines: root.details ? (root.details.revision, root.details.memoLines) : []
            }
            CVText {
                objectName: "swapDetailsOutboundTitle"
                visible: root.details ? (root.details.revision, root.details.hasDigest) : false
                x: root.inset
                text: "Outbound"
                style: CorvaneTheme.titleSmall
            }
            Card {
                objectName: "swapDetailsOutboundCard"
                visible: root.details ? (root.details.revision, root.details.hasDigest) : false
                lines: root.details ? (root.details.revision, root.details.outboundLines) : []
                Item {
                    objectName: "swapDetailsLineAmount"
                    visible: root.details ? (root.details.revision, root.details.showAmount) : false
                    width: parent.width
                    height: visible ? 30 : 0
                    CVText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Amount"
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        CVText {
                            objectName: "swapDetailsAmount"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.details ? (root.details.revision, root.details.amountText) : ""
                            style: CorvaneTheme.bodyMedium
                        }
                        AssetImg {
                            objectName: "swapDetailsAssetImg"
                            readonly property var handle: root.details ? (root.details.revision, root.details.assetChainHandle) : undefined
                            // An asset the wallet does not offer has no logo to draw.
                            visible: handle !== undefined && handle !== null
                            width: visible ? 30 : 0
                            height: 30
                            anchors.verticalCenter: parent.verticalCenter
                            chain: handle
                            fit: "cover"
                        }
                        CVText {
                            objectName: "swapDetailsAsset"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.details ? (root.details.revision, root.details.assetText) : ""
                            style: CorvaneTheme.bodyMedium
                        }
                    }
                }
            }
        }
    }
}
