import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The send dialog's form: asset and amount, address, memo, the contact, the warning and Continue.
// Every field hands its text to the dialog's model, which debounces and checks it.
Flickable {
    id: root
    property SendDialogModel dialog
    readonly property bool ready: dialog !== null && dialog.chain !== undefined
    contentWidth: width
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    component Card: Rectangle {
        width: column.width
        radius: 12
        color: CorvaneTheme.secondaryBackground
    }
    component Field: Rectangle {
        id: box
        property alias input: input
        property alias placeholder: input.placeholderText
        default property alias extra: row.data
        height: 48
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: CorvaneTheme.lineColor
        // The whole box takes a press; the text stops short of the buttons drawn over it.
        TextField {
            id: input
            anchors.fill: parent
            leftPadding: 14
            rightPadding: row.width + 14
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            font: CorvaneTheme.bodyMedium.font
            color: CorvaneTheme.primaryText
            placeholderTextColor: CorvaneTheme.secondaryText
            selectionColor: CorvaneTheme.primary
            background: null
        }
        Row {
            id: row
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
        }
    }
    component PasteButton: CVButtonWidget {
        text: "Paste"
        options: CVButtonOptions {
            height: 36; color: "transparent"; borderRadius: 8
            paddingLeft: 8; paddingRight: 8
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
        }
    }

    Column {
        id: column
        x: 24
        y: 24
        width: root.width - 48
        spacing: 16

        WrapWithModel {
            width: column.width
            model: root.dialog ? root.dialog.topBarModel : null
            TopBarWidget {
                objectName: "sendFormHeader"
                width: column.width
                title: "Send"
                leftIcon: 0xF053
                leftAction: function () { root.dialog.back(); }
                rightAction: function () {}
            }
        }

        // Amount
        Card {
            height: amountRow.height + 32
            Item {
                id: amountRow
                x: 16
                y: 16
                width: parent.width - 32
                height: Math.max(left.height, right.height)
                Column {
                    id: left
                    spacing: 8
                    Rectangle {
                        objectName: "sendAssetChip"
                        width: chipRow.width + 20
                        height: 44
                        radius: 22
                        color: "transparent"
                        border.width: 1
                        border.color: CorvaneTheme.primary
                        Row {
                            id: chipRow
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            AssetImg {
                                width: 28
                                height: 28
                                anchors.verticalCenter: parent.verticalCenter
                                chain: root.dialog ? root.dialog.chain : null
                                fit: "cover"
                            }
                            CVText {
                                objectName: "sendAssetLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.dialog ? root.dialog.assetLabel : ""
                                style: CorvaneTheme.titleSmall
                            }
                            CorvaneIconButton {
                                objectName: "sendAssetChipArrow"
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 0xF078
                                iconSize: 14
                                buttonSize: 28
                                action: function () { root.dialog.backToList(); }
                            }
                        }
                    }
                    CVText {
                        objectName: "sendAvailable"
                        visible: root.dialog !== null && root.dialog.isUnlocked
                        text: root.dialog ? root.dialog.availableText : ""
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    }
                }
                Column {
                    id: right
                    anchors.right: parent.right
                    width: parent.width - left.width - 16
                    spacing: 6
                    Row {
                        anchors.right: parent.right
                        spacing: 6
                        CVText {
                            objectName: "sendCurrencySymbol"
                            visible: root.dialog !== null && root.dialog.isFiat
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.dialog ? root.dialog.currencySymbol : ""
                            style: CorvaneTheme.headlineMedium
                        }
                        CVAmountField {
                            id: amountField
                            objectName: "sendAmountField"
                            width: Math.max(80, Math.min(right.width - unit.width - toggle.width - 40, implicitWidth + 8))
                            anchors.verticalCenter: parent.verticalCenter
                            font: CorvaneTheme.headlineMedium.font
                            surfaceColor: CorvaneTheme.secondaryBackground
                            text: root.dialog ? root.dialog.amountTFTextController.text : ""
                            onTextEdited: root.dialog.amountEdited(text)
                        }
                        CVText {
                            id: unit
                            objectName: "sendAmountUnit"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.dialog ? root.dialog.unitText : ""
                            style: CorvaneTheme.titleMedium
                        }
                        CorvaneIconButton {
                            id: toggle
                            objectName: "sendUnitToggle"
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: 0xE8D5
                            iconSize: 18
                            buttonSize: 36
                            action: function () { root.dialog.toggleUnit(); }
                        }
                    }
                    CVText {
                        objectName: "sendConversion"
                        anchors.right: parent.right
                        text: root.dialog ? root.dialog.conversionText : ""
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                    }
                }
            }
        }

        // Address
        Card {
            height: addressColumn.implicitHeight + 32
            Column {
                id: addressColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                CVText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Introduce the recepient’s address below or scan a QR code."
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
                CVText { text: "Address"; style: CorvaneTheme.titleSmall }
                Field {
                    width: parent.width
                    placeholder: "Enter"
                    input.objectName: "sendAddressField"
                    input.text: root.dialog ? root.dialog.addressTFTextController.text : ""
                    input.onTextEdited: root.dialog.addressEdited(input.text)
                    PasteButton {
                        objectName: "sendAddressPaste"
                        action: function () { return root.dialog.pasteAddress(); }
                    }
                    CorvaneIconButton {
                        objectName: "sendScan"
                        visible: root.dialog !== null && root.dialog.showsScan
                        glyph: 0xF206
                        iconSize: 18
                        buttonSize: 36
                        action: function () { return root.dialog.scan(); }
                    }
                }
                CVButtonWidget {
                    objectName: "sendSelectContacts"
                    visible: root.dialog !== null && root.dialog.showContactsButton
                    text: "Select from my contacts"
                    iconGlyph: 0xF233
                    iconSize: 18
                    options: CVButtonOptions {
                        height: 36; color: "transparent"; borderRadius: 8
                        paddingLeft: 4; paddingRight: 8
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
                    }
                    action: function () { root.dialog.openContacts(); }
                }
            }
        }

        // Memo
        Card {
            height: memoColumn.implicitHeight + 32
            Column {
                id: memoColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                CVText { text: "Memo (optional)"; style: CorvaneTheme.titleSmall }
                Field {
                    width: parent.width
                    placeholder: "Enter"
                    input.objectName: "sendMemoField"
                    input.text: root.dialog ? root.dialog.memoTFTextController.text : ""
                    input.onTextEdited: root.dialog.memoEdited(input.text)
                    PasteButton {
                        objectName: "sendMemoPaste"
                        action: function () { return root.dialog.pasteMemo(); }
                    }
                }
            }
        }

        Row {
            objectName: "sendToRow"
            visible: root.dialog !== null && root.dialog.hasContact
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            CVText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Send to: "
                style: CorvaneTheme.bodyLarge
            }
            WrapWithModel {
                width: 32
                height: 32
                model: root.dialog ? root.dialog.userCircleModel : null
                UserCircleWidget {
                    size: 32
                    contact: root.dialog ? root.dialog.contactCircle : ({})
                    isSelected: false
                }
            }
            CVText {
                objectName: "sendToAlias"
                anchors.verticalCenter: parent.verticalCenter
                text: root.dialog ? root.dialog.contactAlias : ""
                style: CorvaneTheme.titleSmall
            }
        }

        WarningWidget {
            objectName: "sendWarning"
            width: column.width
            visible: text.length > 0
            text: root.dialog ? root.dialog.warningText : ""
        }

        CVButtonWidget {
            id: continueButton
            objectName: "sendContinue"
            ToastKeepOut.next: true
            width: Math.min(360, column.width)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.dialog ? root.dialog.continueCaption : "Continue"
            action: root.dialog && root.dialog.continueEnabled ? function () { return root.dialog.continueAction(); } : undefined
            options: CVButtonOptions {
                height: 48; width: continueButton.width; borderRadius: 24
                color: CorvaneTheme.primary
                disabledColor: CorvaneTheme.secondaryBackground
                disabledTextColor: CorvaneTheme.secondaryText
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
