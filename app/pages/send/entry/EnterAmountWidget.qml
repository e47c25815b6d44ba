import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The amount entry: header, asset row, the amount field in coin or fiat, the shortcuts, the
// available line, the warning and "Continue". C++ parents give the model its parameters and
// callbacks (EnterAmountModel::setChain ... setOnBack). QML parents set the properties below
// (`chain` set means they are used; `account` a record handle, none while the wallet is locked),
// `continueAction` (given the amount in coin units) and `backAction`.
CorvaneView {
    id: root
    modelType: "EnterAmountModel"
    property var chain
    property var account
    property bool checkBalance: false
    property bool canSelectAsset: false
    property var continueAction: undefined
    property var backAction: undefined
    // What the entry is drawn on (a page, or a sheet of another colour).
    property color surfaceColor: CorvaneTheme.primaryBackground
    readonly property EnterAmountModel entry: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    implicitWidth: 390
    implicitHeight: 700

    function pushParameters() {
        if (!entry)
            return;
        entry.ensureControllers();
        if (chain === undefined)
            return;
        entry.setChainHandle(chain);
        entry.setAccountHandle(account);
        entry.setCheckBalanceFlag(checkBalance);
        entry.setCanSelectAssetFlag(canSelectAsset);
    }
    onEntryChanged: pushParameters()
    Component.onCompleted: pushParameters()
    onChainChanged: if (entry) entry.setChainHandle(chain)
    onAccountChanged: if (entry) entry.setAccountHandle(account)
    onCheckBalanceChanged: if (entry) entry.setCheckBalanceFlag(checkBalance)
    onCanSelectAssetChanged: if (entry) entry.setCanSelectAssetFlag(canSelectAsset)
    onFirstFrame: if (entry) entry.rebuild()
    Connections {
        target: root.entry
        function onContinueRequested(amount) { if (typeof root.continueAction === "function") root.continueAction(amount); }
        function onBackRequested() { if (typeof root.backAction === "function") root.backAction(); }
        function onCursorRequested(position) { amountField.placeCursor(position); }
    }

    Column {
        id: upper
        y: root.entry ? root.entry.pageTopMargin : 0
        width: root.width
        spacing: 16

        WrapWithModel {
            width: parent.width
            model: root.entry ? root.entry.topBarModel : null
            TopBarWidget {
                objectName: "amountTopBar"
                title: "Enter amount"
                leftIcon: 0xF053
                leftAction: function () { return root.entry.back(); }
                rightAction: function () {}
            }
        }

        Row {
            id: assetRow
            objectName: "amountAssetRow"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            AssetImg {
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                chain: root.entry ? (root.entry.revision, root.entry.chainHandle) : undefined
                fit: "cover"
            }
            CVText {
                objectName: "amountAssetText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.entry ? root.entry.assetText : ""
                style: CorvaneTheme.titleSmall
            }
            CVIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xF078
                size: 14
                color: CorvaneTheme.secondaryText
            }
            TapHandler {
                enabled: root.entry ? root.entry.canSelectAsset : false
                onTapped: root.entry.selectAsset()
            }
        }

        Item {
            width: parent.width
            height: 72
            Row {
                id: amountRow
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 32)
                spacing: 6
                CVText {
                    objectName: "maxShortcut"
                    visible: root.entry ? root.entry.hasAccount : false
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Max."
                    style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
                    TapHandler { onTapped: root.entry.applyMax() }
                }
                CVText {
                    objectName: "fiatPrefix"
                    visible: root.entry ? root.entry.isFiat : false
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.entry ? root.entry.fiatSymbol : "$"
                    style: CorvaneTheme.displaySmall
                }
                CVAmountField {
                    id: amountField
                    objectName: "amountField"
                    anchors.verticalCenter: parent.verticalCenter
                    // As wide as the amount (or the hint) so that prefix, amount and unit stay together.
                    width: Math.min(Math.ceil(amountMetrics.advanceWidth) + 12, root.width - 200)
                    font: CorvaneTheme.displaySmall.font
                    surfaceColor: root.surfaceColor
                    text: root.entry && root.entry.textController ? root.entry.textController.text : ""
                    onTextEdited: root.entry.textEdited(text)
                    onActiveFocusChanged: if (root.entry && root.entry.focusNode) root.entry.focusNode.hasFocus = activeFocus
                    TextMetrics {
                        id: amountMetrics
                        font: amountField.font
                        text: amountField.text.length > 0 ? amountField.text : amountField.placeholderText
                    }
                    Connections {
                        target: root.entry ? root.entry.focusNode : null
                        function onFocusRequested() { amountField.forceActiveFocus(); }
                        function onUnfocusRequested() { amountField.focus = false; }
                    }
                }
                CVText {
                    objectName: "amountUnit"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.entry ? " " + root.entry.unitText : ""
                    style: CorvaneTheme.titleMedium
                }
                CorvaneIconButton {
                    objectName: "unitToggle"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE8D5
                    iconSize: 20
                    buttonSize: 36
                    iconColor: CorvaneTheme.primary
                    action: function () { root.entry.toggleUnit(); }
                }
            }
        }

        Row {
            objectName: "shortcutRow"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Math.max(12, (Math.min(root.width, 500) - 3 * 72) / 4)
            Repeater {
                model: [{ caption: "100%", share: 1 }, { caption: "50%", share: 0.5 }, { caption: "20%", share: 0.2 }]
                CVButtonWidget {
                    required property var modelData
                    objectName: "shortcut" + modelData.caption
                    text: modelData.caption
                    action: function () { return root.entry.applyShare(modelData.share); }
                    options: CVButtonOptions {
                        width: 72
                        height: 32
                        borderRadius: 16
                        color: CorvaneTheme.secondaryBackground
                        textStyle: CorvaneTheme.override(CorvaneTheme.labelMedium, { color: CorvaneTheme.primaryText })
                    }
                }
            }
        }

        Column {
            visible: root.entry ? root.entry.hasAccount : false
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 2
            CVText {
                objectName: "balanceLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.entry ? root.entry.balanceText : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            CVText {
                objectName: "availableLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.entry ? root.entry.availableText : ""
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }
        }
    }

    Column {
        id: lower
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: 16
        width: root.width - 32
        spacing: 16
        WrapWithModel {
            width: parent.width
            visible: root.entry ? root.entry.warningText.length > 0 : false
            height: visible ? implicitHeight : 0
            model: root.entry ? root.entry.warningModel : null
            WarningWidget {
                objectName: "amountWarning"
                text: root.entry ? root.entry.warningText : ""
            }
        }
        CVButtonWidget {
            objectName: "amountContinue"
            ToastKeepOut.next: true
            width: parent.width
            text: "Continue"
            action: root.entry && root.entry.canContinue ? function () { return root.entry.continueAction(); } : undefined
            options: CVButtonOptions {
                height: 50
                borderRadius: 12
                color: CorvaneTheme.primary
                disabledColor: CorvaneTheme.secondaryBackground
                disabledTextColor: CorvaneTheme.secondaryText
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
