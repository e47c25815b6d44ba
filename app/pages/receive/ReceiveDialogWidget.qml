import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The desktop receive dialog: the asset list (step 0), the payment-code page (1), the amount form
// (2) and the memo form (3) in one frame whose width follows the step.
CorvaneView {
    id: root
    objectName: "receiveDialog"
    modelType: "ReceiveDialogModel"
    // A chain handle; none opens the asset list.
    property var chain
    // Back on the payment-code page closes the dialog instead of returning to the list.
    property bool closeOnBack: false
    readonly property ReceiveDialogModel receive: model
    readonly property int rev: receive ? receive.revision : 0
    readonly property int step: receive ? (rev, receive.step) : 0
    // Each step is centred anew (RouterView).
    readonly property int cvLayoutKey: step
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property real maxHeight: windowHeight * 0.9
    width: receive ? (rev, receive.frameWidth) : 440
    height: step === 0 ? Math.min(maxHeight, windowHeight * 0.8)
                       : Math.min(maxHeight, (pages.children[step] ? pages.children[step].implicitHeight : 200))
    implicitWidth: width
    implicitHeight: height
    onCloseOnBackChanged: if (receive) receive.closeOnBack = closeOnBack
    onReceiveChanged: if (receive) receive.closeOnBack = closeOnBack
    onFirstFrame: { receive.start(root.chain); receive.refresh(); }

    function close() { CVRouter.closeFor(root); }

    Rectangle {
        anchors.fill: parent
        radius: 12
        clip: true
        color: CorvaneTheme.primaryBackground
        TapHandler { onTapped: root.unfocus() }

        Item {
            id: pages
            anchors.fill: parent

            // Step 0: the asset list, keeping its search and order while the dialog lives.
            Item {
                visible: root.step === 0
                anchors.fill: parent
                implicitHeight: root.windowHeight * 0.8
                WrapWithModel {
                    anchors.fill: parent
                    anchors.bottomMargin: 12
                    model: root.receive ? root.receive.selectCoinModel : null
                    updateOnChange: true
                    onUpdate: root.refresh()
                    SelectCoinWidget {
                        objectName: "receiveDialogList"
                        chains: root.receive ? (root.rev, root.receive.chains) : undefined
                        title: "Select Asset"
                        searchHint: "Search"
                        closeAction: function () { root.close(); }
                    }
                }
            }

            // Step 1: the payment-code page.
            Flickable {
                id: codePage
                visible: root.step === 1
                anchors.fill: parent
                implicitHeight: codeColumn.implicitHeight + 48
                contentHeight: codeColumn.implicitHeight + 48
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: codeColumn
                    x: 24
                    y: 24
                    width: codePage.width - 48
                    spacing: 16
                    WrapWithModel {
                        width: parent.width
                        height: codeHeader.implicitHeight
                        model: root.receive ? root.receive.topBarModel : null
                        TopBarWidget {
                            id: codeHeader
                            objectName: "receiveDialogHeader"
                            windowWidth: 390
                            leftIcon: 0xF053
                            leftAction: function () { if (root.receive.backFromCode()) root.close(); }
                            rightAction: function () {}
                            title: "Receive"
                        }
                    }
                    WrapWithModel {
                        width: parent.width
                        height: codeWarning.implicitHeight
                        model: root.receive ? root.receive.warningModel : null
                        WarningWidget {
                            id: codeWarning
                            objectName: "receiveDialogWarning"
                            text: root.receive ? (root.rev, root.receive.warningText) : ""
                        }
                    }
                    ReceiveCodeCard {
                        objectName: "receiveDialogCard"
                        visible: root.receive ? (root.rev, root.receive.hasAccount) : false
                        width: parent.width
                        request: root.receive
                        qrSize: 190
                        editAmount: function () { root.receive.openAmountForm(); }
                        editMemo: function () { root.receive.openMemoForm(); }
                    }
                }
            }

            // Step 2: the amount form.
            Item {
                id: amountPage
                visible: root.step === 2
                anchors.fill: parent
                implicitHeight: amountColumn.implicitHeight + 48
                Column {
                    id: amountColumn
                    x: 24
                    y: 24
                    width: amountPage.width - 48
                    spacing: 24
                    WrapWithModel {
                        width: parent.width
                        height: amountHeader.implicitHeight
                        model: root.receive ? root.receive.topBarModel2 : null
                        TopBarWidget {
                            id: amountHeader
                            objectName: "receiveAmountHeader"
                            windowWidth: 390
                            leftIcon: 0xF053
                            leftAction: function () { root.receive.backToCode(); }
                            rightAction: function () {}
                            title: "Receive"
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 120
                        radius: 12
                        color: CorvaneTheme.secondaryBackground
                        // Left half: the asset chip and the available balance.
                        Column {
                            x: 16
                            width: parent.width / 2 - 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Rectangle {
                                width: Math.min(parent.width, chip.implicitWidth + 24)
                                height: 44
                                radius: 22
                                color: "transparent"
                                border.color: CorvaneTheme.primary
                                border.width: 1
                                Row {
                                    id: chip
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    AssetImg {
                                        width: 28
                                        height: 28
                                        chain: root.receive ? (root.rev, root.receive.chain) : undefined
                                        fit: "cover"
                                    }
                                    CVText {
                                        objectName: "receiveAmountChip"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: root.receive ? (root.rev, root.receive.chipText) : ""
                                        style: CorvaneTheme.bodyMedium
                                    }
                                }
                            }
                            CVText {
                                objectName: "receiveAvailable"
                                width: parent.width
                                elide: Text.ElideRight
                                text: root.receive ? (root.rev, root.receive.availableText) : ""
                                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        // Right half: the amount field with its unit and toggle, and the conversion.
                        Column {
                            x: parent.width / 2
                            width: parent.width / 2 - 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Row {
                                anchors.right: parent.right
                                spacing: 6
                                CVText {
                                    visible: root.receive ? (root.rev, root.receive.isFiat) : false
                                    anchors.verticalCenter: parent.verticalCenter
                                    objectName: "receiveFiatPrefix"
                                    text: root.receive ? (root.rev, root.receive.fiatSymbol) : ""
                                    style: CorvaneTheme.headlineMedium
                                }
                                CVAmountField {
                                    id: amountField
                                    objectName: "receiveAmountFieldInput"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 150
                                    font: CorvaneTheme.headlineMedium.font
                                    surfaceColor: CorvaneTheme.secondaryBackground
                                    text: root.receive ? root.receive.amountTFTextController.text : ""
                                    onTextEdited: root.receive.amountEdited(text)
                                }
                                CVText {
                                    objectName: "receiveAmountUnit"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: " " + (root.receive ? (root.rev, root.receive.unitText) : "")
                                    style: CorvaneTheme.titleMedium
                                }
                                CorvaneIconButton {
                                    objectName: "receiveAmountToggle"
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: 0xF362
                                    iconSize: 16
                                    buttonSize: 32
                                    borderRadius: 16
                                    fillColor: CorvaneTheme.primaryBackground
                                    action: function () { root.receive.toggleUnit(); }
                                }
                            }
                            CVText {
                                objectName: "receiveConversion"
                                anchors.right: parent.right
                                text: root.receive ? (root.rev, root.receive.conversionText) : ""
                                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                            }
                        }
                    }
                    CVButtonWidget {
                        id: amountContinue
                        objectName: "receiveAmountContinue"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Continue"
                        action: root.receive && (root.rev, root.receive.amountContinueEnabled)
                                ? function () { root.receive.continueAmount(); } : undefined
                        options: CVButtonOptions {
                            height: 48; width: 360; borderRadius: 24
                            color: CorvaneTheme.primary
                            disabledColor: CorvaneTheme.secondaryBackground
                            disabledTextColor: CorvaneTheme.secondaryText
                            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                        }
                    }
                }
            }

            // Step 3: the memo form.
            Item {
                id: memoPage
                visible: root.step === 3
                anchors.fill: parent
                implicitHeight: memoColumn.implicitHeight + 48
                Column {
                    id: memoColumn
                    x: 24
                    y: 24
                    width: memoPage.width - 48
                    spacing: 24
                    WrapWithModel {
                        width: parent.width
                        height: memoHeader.implicitHeight
                        model: root.receive ? root.receive.topBarModel3 : null
                        TopBarWidget {
                            id: memoHeader
                            objectName: "receiveMemoHeader"
                            windowWidth: 390
                            leftIcon: 0xF053
                            leftAction: function () { root.receive.backToCode(); }
                            rightAction: function () {}
                            title: "Receive"
                        }
                    }
                    MemoField {
                        objectName: "receiveMemoField"
                        width: parent.width
                        controller: root.receive ? root.receive.memoTFTextController : null
                        focusNode: root.receive ? root.receive.memoFocusNode : null
                        onEdited: text => root.receive.memoEdited(text)
                        onSubmitted: root.receive.continueMemo()
                    }
                    WarningWidget {
                        objectName: "receiveMemoWarning"
                        width: parent.width
                        visible: text.length > 0
                        text: root.receive ? root.receive.memoWarning : ""
                    }
                    CVButtonWidget {
                        id: memoContinue
                        objectName: "receiveMemoContinue"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Continue"
                        action: root.receive && root.receive.memoWarning.length === 0 ? function () { root.receive.continueMemo(); } : undefined
                        options: CVButtonOptions {
                            height: 48; width: Math.min(360, memoColumn.width); borderRadius: 24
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
}
