import QtQuick
import Pelko

// The payment-code card of both receive screens: the asset, the QR code of the payment code, the
// address, the amount and memo lines with their remove buttons, and (desktop) the button row.
Column {
    id: root
    property ReceiveRequestModel request
    property int qrSize: 220
    // The phone's asset row opens the picker and shows a down arrow.
    property bool assetPicker: false
    property var pickAsset: function () {}
    property var editAmount: function () {}
    property var editMemo: function () {}
    // The desktop card holds the button row; the phone page puts it under the card.
    property bool withButtons: true
    readonly property int rev: request ? request.revision : 0
    spacing: 12

    Item {
        objectName: "receiveAssetRow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: assetRow.width
        height: assetRow.height
        Row {
            id: assetRow
            spacing: 8
            AssetImg {
                objectName: "receiveAssetLogo"
                width: 40
                height: 40
                chain: root.request ? (root.rev, root.request.chain) : undefined
                fit: "cover"
            }
            CVText {
                objectName: "receiveAssetText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.request ? (root.rev, root.request.assetText) : ""
                style: CorvaneTheme.titleSmall
            }
            CVIcon {
                visible: root.assetPicker
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xF078
                size: 14
            }
        }
        TapHandler {
            enabled: root.assetPicker
            onTapped: root.pickAsset()
        }
    }

    CustomQrView {
        objectName: "receiveQr"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.qrSize
        height: root.qrSize
        data: root.request ? (root.rev, root.request.paymentCode) : ""
    }

    CVText {
        objectName: "receiveYourAddress"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.request ? (root.rev, root.request.yourAddressText) : ""
        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
    }
    CVText {
        objectName: "receiveAddress"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAnywhere
        text: root.request ? (root.rev, root.request.addressText) : ""
        style: CorvaneTheme.bodyLarge
    }

    // One removable line: a label over the value and a small close button.
    component RemovableLine: Column {
        id: line
        property string label
        property string value
        property string valueName
        property var remove
        width: root.width
        spacing: 4
        CVText {
            width: line.width
            horizontalAlignment: Text.AlignHCenter
            text: line.label
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            CVText {
                objectName: line.valueName
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, line.width - 40)
                wrapMode: Text.WrapAnywhere
                text: line.value
                style: CorvaneTheme.bodyLarge
            }
            CorvaneIconButton {
                objectName: line.valueName + "Remove"
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xF00D
                iconSize: 12
                buttonSize: 24
                borderRadius: 12
                fillColor: CorvaneTheme.secondaryBackground
                action: function () { line.remove(); }
            }
        }
    }

    RemovableLine {
        visible: root.request ? (root.rev, root.request.hasAmount) : false
        label: "Amount:"
        valueName: "receiveAmount"
        value: root.request ? (root.rev, root.request.amountText) : ""
        remove: function () { root.request.removeAmount(); }
    }
    RemovableLine {
        visible: root.request ? (root.rev, root.request.hasMemo) : false
        label: "Memo:"
        valueName: "receiveMemo"
        value: root.request ? (root.rev, root.request.memoText) : ""
        remove: function () { root.request.removeMemo(); }
    }

    Item { width: 1; height: 4; visible: root.withButtons }

    ReceiveButtonRow {
        visible: root.withButtons
        anchors.horizontalCenter: parent.horizontalCenter
        request: root.request
        editAmount: function () { return root.editAmount(); }
        editMemo: function () { return root.editMemo(); }
    }
}
