import QtQuick
import Pelko

// The payment-code card of both receive screens: the asset, the QR code of the payment code, the
// address, the amount and memo lines with their remove buttons, and the row of Copy, amount, memo
// and (below the desktop size class) Share.
Column {
    id: root
    property ReceiveRequestModel request
    property int qrSize: 220
    // The phone's asset row opens the picker and shows a down arrow.
    property bool assetPicker: false
    property var pickAsset: function () {}
    property var editAmount: function () {}
    property var editMemo: function () {}
    readonly property int rev: request ? request.revision : 0
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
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

    Item { width: 1; height: 4 }

    Row {
        id: buttons
        objectName: "receiveButtons"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 24
        readonly property bool showsShare: root.request ? root.request.showsShare(root.windowWidth) : true
        WrapWithModel {
            width: 56
            height: copyButton.implicitHeight
            model: root.request ? root.request.pinkBtnWTextModel1 : null
            PinkBtnWTextWidget {
                id: copyButton
                objectName: "receiveCopy"
                text: "Copy"
                icon: 0xF0C5
                action: function () { return root.request.copy(); }
            }
        }
        WrapWithModel {
            width: 56
            height: amountButton.implicitHeight
            model: root.request ? root.request.pinkBtnWTextModel2 : null
            PinkBtnWTextWidget {
                id: amountButton
                objectName: "receiveAmountButton"
                text: root.request ? (root.rev, root.request.amountButtonText) : ""
                icon: 0xE227
                action: function () { return root.editAmount(); }
            }
        }
        WrapWithModel {
            width: 56
            height: memoButton.implicitHeight
            model: root.request ? root.request.pinkBtnWTextModel3 : null
            PinkBtnWTextWidget {
                id: memoButton
                objectName: "receiveMemoButton"
                text: root.request ? (root.rev, root.request.memoButtonText) : ""
                icon: 0xE0E1
                action: function () { return root.editMemo(); }
            }
        }
        WrapWithModel {
            visible: buttons.showsShare
            width: 56
            height: shareButton.implicitHeight
            model: root.request ? root.request.pinkBtnWTextModel4 : null
            PinkBtnWTextWidget {
                id: shareButton
                objectName: "receiveShare"
                text: "Share"
                icon: 0xE80D
                action: function () { return root.request.share(shareButton); }
            }
        }
    }
}
