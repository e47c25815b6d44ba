import QtQuick
import Pelko

// The review and confirmation of a payment: as a sheet on phones (opened with a request number),
// or inside the desktop send dialog, whose model is handed down to it. Its outcome goes to the
// opener's callbacks; it never closes itself.
CorvaneView {
    id: root
    objectName: "transactionInfo"
    modelType: "TransactionInfoModel"
    property int requestId: 0
    readonly property TransactionInfoModel ti: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real windowHeight: Window.height > 0 ? Window.height : 844
    readonly property bool asSheet: requestId > 0
    readonly property real inset: ti ? ti.horizontalPadding : 16
    width: asSheet ? windowWidth : (parent ? parent.width : windowWidth)
    height: asSheet ? Math.min(windowHeight - 24, content.height) : content.height
    implicitWidth: width
    implicitHeight: height

    Component.onCompleted: if (ti && requestId > 0) ti.takeRequest(requestId)
    onTiChanged: if (ti && requestId > 0) ti.takeRequest(requestId)
    onFirstFrame: if (ti) ti.start()

    component SectionTitle: CVText {
        x: root.inset
        width: root.width - 2 * root.inset
        style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primaryText })
    }
    component Card: Rectangle {
        default property alias rows: cardColumn.data
        x: root.inset
        width: root.width - 2 * root.inset
        height: cardColumn.implicitHeight + 24
        radius: 12
        color: CorvaneTheme.secondaryBackground
        Column {
            id: cardColumn
            x: 16; y: 12
            width: parent.width - 32
            spacing: 10
        }
    }
    component Label: CVText {
        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
    }
    component Value: CVText {
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.primaryText })
    }

    Rectangle {
        anchors.fill: parent
        radius: root.asSheet ? 16 : 0
        color: CorvaneTheme.primaryBackground
        // Square bottom corners: the sheet rests on the window's edge.
        Rectangle {
            visible: root.asSheet
            anchors.bottom: parent.bottom
            width: parent.width; height: 16
            color: parent.color
        }
    }
    // Taps on the sheet end the keyboard focus.
    TapHandler { onTapped: root.unfocus() }

    Item {
        id: content
        width: root.width
        height: root.ti && root.ti.isSending ? processing.implicitHeight + 64 : flick.contentHeight
        clip: true

        // Processing face.
        Column {
            id: processing
            objectName: "transactionProcessing"
            visible: root.ti !== null && root.ti.isSending
            width: Math.min(root.width - 48, 360)
            anchors.centerIn: parent
            spacing: 16
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96; height: 96
                sourceSize: Qt.size(192, 192)
                fillMode: Image.PreserveAspectFit
                source: "qrc:/Pelko/assets/images/logo.svg"
                RotationAnimation on rotation {
                    running: processing.visible
                    from: 0; to: 360; duration: 2400; loops: Animation.Infinite
                }
            }
            CVText {
                objectName: "processingTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Processing..."
                style: CorvaneTheme.titleLarge
            }
            CVText {
                objectName: "processingText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Transaction in progress! Blockchain valitation in underway. This may take a few minutes."
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }

        // Review face.
        Flickable {
            id: flick
            visible: !(root.ti && root.ti.isSending)
            width: root.width
            height: root.height
            contentHeight: review.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: review
                y: 8
                width: root.width
                spacing: 12

                WrapWithModel {
                    x: 8
                    width: root.width - 16
                    model: root.ti ? root.ti.topBarModel : null
                    onUpdate: root.refresh()
                    TopBarWidget {
                        objectName: "transactionTopBar"
                        width: root.width - 16
                        title: "Transaction"
                        leftIcon: 0xF053
                        leftAction: function () { return root.ti ? root.ti.back() : undefined; }
                    }
                }

                SectionTitle { text: "Wallet" }
                Card {
                    Item {
                        width: parent.width; height: Math.max(24, assetRow.implicitHeight)
                        Label { text: "Asset"; anchors.verticalCenter: parent.verticalCenter }
                        Row {
                            id: assetRow
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            AssetImg {
                                width: 24; height: 24
                                chain: root.ti ? (root.ti.revision, root.ti.chain) : undefined
                                fit: "cover"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Value {
                                objectName: "transactionAsset"
                                text: root.ti ? root.ti.assetText : ""
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    Item {
                        width: parent.width; height: 24
                        Label { text: "From"; anchors.verticalCenter: parent.verticalCenter }
                        Value {
                            objectName: "transactionFrom"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.ti ? root.ti.fromText : ""
                        }
                    }
                }

                SectionTitle { text: "Recipient" }
                Card {
                    Item {
                        width: parent.width; height: 24
                        Label { text: "Contact"; anchors.verticalCenter: parent.verticalCenter }
                        Value {
                            objectName: "transactionContact"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - 100)
                            text: root.ti ? root.ti.contactText : ""
                        }
                    }
                    Item {
                        width: parent.width; height: 24
                        Label { text: "Address"; anchors.verticalCenter: parent.verticalCenter }
                        Value {
                            objectName: "transactionAddress"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.ti ? root.ti.addressText : ""
                        }
                    }
                    // The memo goes out with the payment: shown whole, wrapped, never elided.
                    Item {
                        visible: root.ti !== null && root.ti.hasMemo
                        width: parent.width
                        height: visible ? Math.max(24, memoValue.implicitHeight) : 0
                        Label { id: memoLabel; text: "Memo"; y: 2 }
                        Value {
                            id: memoValue
                            objectName: "transactionMemo"
                            anchors.right: parent.right
                            width: parent.width - memoLabel.implicitWidth - 24
                            y: 2
                            elide: Text.ElideNone
                            wrapMode: Text.WrapAnywhere
                            text: root.ti ? root.ti.memoText : ""
                        }
                    }
                }

                SectionTitle { text: "Network fee" }
                Card {
                    Item {
                        width: parent.width; height: 24
                        Row {
                            spacing: 4
                            anchors.verticalCenter: parent.verticalCenter
                            Label { text: "Network fee "; anchors.verticalCenter: parent.verticalCenter }
                            SendTimerIcon { size: 14; anchors.verticalCenter: parent.verticalCenter }
                            CorvaneTimer {
                                objectName: "transactionCountdown"
                                anchors.verticalCenter: parent.verticalCenter
                                controller: root.ti ? root.ti.timerController : null
                                initialTime: root.ti ? root.ti.timerMilliseconds : 25000
                                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        Value {
                            objectName: "transactionFee"
                            visible: root.ti !== null && root.ti.hasFee
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.ti ? root.ti.feeAmountText : ""
                        }
                    }
                    Label {
                        objectName: "transactionFeeFiat"
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: root.ti ? root.ti.feeFiatText : ""
                    }
                }

                SectionTitle { text: "Total" }
                Item {
                    x: root.inset
                    width: root.width - 2 * root.inset
                    height: totalColumn.implicitHeight
                    Column {
                        id: totalColumn
                        width: parent.width
                        spacing: 4
                        // The amount as signed, in all its digits: it wraps rather than elides.
                        Item {
                            width: parent.width
                            height: Math.max(totalText.implicitHeight, totalFiat.implicitHeight)
                            CVText {
                                id: totalText
                                objectName: "transactionTotal"
                                width: parent.width - totalFiat.implicitWidth - 12
                                wrapMode: Text.WrapAnywhere
                                text: root.ti ? root.ti.totalText : ""
                                style: CorvaneTheme.headlineMedium
                            }
                            Label {
                                id: totalFiat
                                objectName: "transactionTotalFiat"
                                anchors.right: parent.right
                                // Level with the amount's first line.
                                y: Math.max(0, (totalText.implicitHeight / Math.max(1, totalText.lineCount) - implicitHeight) / 2)
                                text: root.ti ? root.ti.totalFiatText : ""
                            }
                        }
                        Label {
                            objectName: "transactionPlusFee"
                            visible: root.ti !== null && root.ti.hasFee
                            text: root.ti ? root.ti.plusFeeText : ""
                        }
                        CVText {
                            objectName: "transactionAmountWarning"
                            visible: text.length > 0
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: root.ti ? root.ti.amountWarning : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.errorText })
                        }
                        // Why Confirm stays disabled when no fee could be quoted.
                        CVText {
                            objectName: "transactionFeeFailure"
                            visible: text.length > 0
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: root.ti ? root.ti.feeFailureText : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.errorText })
                        }
                    }
                }

                Item { width: 1; height: 4 }
                CVButtonWidget {
                    id: confirmButton
                    objectName: "transactionConfirm"
                    ToastKeepOut.next: true
                    width: Math.min(360, root.width - 2 * root.inset)
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Confirm"
                    action: root.ti && root.ti.confirmEnabled ? function () { return root.ti.confirm(); } : undefined
                    options: CVButtonOptions {
                        height: 48; width: confirmButton.width; borderRadius: 24
                        color: CorvaneTheme.primary
                        disabledColor: CorvaneTheme.secondaryBackground
                        disabledTextColor: CorvaneTheme.secondaryText
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                    }
                }
            }
        }
    }
}
