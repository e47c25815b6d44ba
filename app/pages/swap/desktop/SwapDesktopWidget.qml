import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The desktop swap: the side menu; the title and the connect element; the MAYA and THOR tabs with
// the best-rate badge; the From and To panels with the exchange button between them; the rate,
// the receiving address, the fees with the count-down, the details, the warning and Swap.
CVPage {
    id: page
    objectName: "swapDesktopPage"
    modelType: "SwapDesktopModel"
    readonly property SwapDesktopModel swap: model
    readonly property bool ready: swap !== null && swap.ready
    readonly property bool unlocked: swap !== null && swap.isUnlocked
    onFirstFrame: { swap.startWith(routeParams); swap.refresh(); }
    onOnScreenChanged: if (swap) swap.setPageVisible(onScreen)

    component Panel: Rectangle {
        radius: 16
        color: CorvaneTheme.secondaryBackground
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }
    component Selector: Rectangle {
        id: selector
        property var chain
        property string text
        property var action
        width: Math.min(selectorRow.implicitWidth + 24, parent ? parent.width : 400)
        height: 52
        radius: 26
        color: hover.hovered ? CorvaneTheme.primaryBackground : "transparent"
        border.width: 1
        border.color: CorvaneTheme.lineColor
        Row {
            id: selectorRow
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            AssetImg {
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                chain: selector.chain
                fit: "cover"
            }
            CVText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, selector.parent ? selector.parent.width - 96 : 300)
                elide: Text.ElideRight
                text: selector.text
                style: CorvaneTheme.titleSmall
            }
            CVIcon { anchors.verticalCenter: parent.verticalCenter; glyph: 0xF078; size: 12; color: CorvaneTheme.secondaryText }
        }
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: selector.action() }
    }
    component ProviderTab: Rectangle {
        id: tab
        property string caption
        property string logo
        property bool raised: false
        property bool dimmed: false
        property bool leftEnd: true
        property bool rightEnd: true
        signal chosen()
        width: 132
        height: 44
        y: raised ? 0 : 6
        radius: 8
        color: CorvaneTheme.secondaryBackground
        border.width: 1
        border.color: raised ? CorvaneTheme.primary : CorvaneTheme.lineColor
        // Square inner corners where two tabs meet.
        Rectangle { visible: !tab.leftEnd; width: 10; height: tab.height; color: tab.color; x: 0
            Rectangle { width: parent.width; height: 1; color: tab.border.color }
            Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: tab.border.color } }
        Rectangle { visible: !tab.rightEnd; width: 10; height: tab.height; color: tab.color; x: tab.width - 10
            Rectangle { width: parent.width; height: 1; color: tab.border.color }
            Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: tab.border.color } }
        CVElevationShadow { anchors.fill: parent; z: -1; visible: tab.raised; radius: tab.radius }
        Row {
            anchors.centerIn: parent
            spacing: 8
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: tab.logo
            }
            CVText { anchors.verticalCenter: parent.verticalCenter; text: tab.caption; style: CorvaneTheme.titleSmall }
        }
        Rectangle { anchors.fill: parent; radius: tab.radius; color: "#55808080"; visible: tab.dimmed }
        TapHandler { onTapped: tab.chosen() }
    }
    component ShareButton: CVButtonWidget {
        options: CVButtonOptions {
            height: 32; borderRadius: 16; paddingLeft: 14; paddingRight: 14
            color: "transparent"; borderWidth: 1; borderColor: CorvaneTheme.primary
            textStyle: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.primary })
        }
    }
    component FeeRow: Item {
        property string label
        property alias value: valueText.text
        property alias valueName: valueText.objectName
        width: parent ? parent.width : 0
        height: 24
        CVText { anchors.verticalCenter: parent.verticalCenter; text: parent.label; style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText }) }
        CVText { id: valueText; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; style: CorvaneTheme.bodyMedium }
    }

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.swap ? page.swap.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 2 }
    }

    Flickable {
        id: flick
        objectName: "swapScroll"
        x: sideMenu.width
        width: page.width - x
        height: page.height
        contentHeight: content.y + content.height + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The title and the connect element show even before there are assets to swap.
        Item {
            x: content.x
            y: 24
            width: content.width
            height: 48
            CVText {
                objectName: "swapTitle"
                ToastKeepOut.title: true
                anchors.verticalCenter: parent.verticalCenter
                text: "Swap"
                style: CorvaneTheme.override(CorvaneTheme.headlineMedium, { fontWeight: 700 })
            }
            WrapWithModel {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: connect.implicitWidth
                height: 40
                model: page.swap ? page.swap.connectOrWalletInfoModel : null
                onUpdate: page.refresh()
                ConnectOrWalletInfoWidget {
                    id: connect
                    isSwapPage: true
                }
            }
        }

        Column {
            id: content
            visible: page.ready
            x: 32
            y: 92
            width: flick.width - 64
            spacing: 20
            // The swap itself stands in a centred column; in a narrow window the panels stack.
            readonly property real inner: Math.min(width, 880)
            readonly property bool stacked: inner < 600

            // Provider tabs with the best-rate badge over the winning one. Their room is kept from
            // the start, so the panels below stay where they are when the first quote brings them.
            Item {
                width: content.width
                height: 78
                Item {
                    objectName: "swapTabs"
                    anchors.fill: parent
                    visible: page.swap !== null && (page.swap.showMayaTab || page.swap.showThorTab)
                    Row {
                        id: tabs
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 28
                        ProviderTab {
                            id: mayaTab
                            objectName: "swapTabMaya"
                            visible: page.swap !== null && page.swap.showMayaTab
                            caption: "MAYA"
                            logo: "qrc:/Pelko/assets/images/maya.svg"
                            raised: page.swap !== null && page.swap.raisedTab === 1
                            dimmed: page.swap !== null && page.swap.raisedTab === 2
                            rightEnd: !thorTab.visible
                            onChosen: page.swap.selectTab(1)
                        }
                        ProviderTab {
                            id: thorTab
                            objectName: "swapTabThor"
                            visible: page.swap !== null && page.swap.showThorTab
                            caption: "THOR"
                            logo: "qrc:/Pelko/assets/images/rune.svg"
                            raised: page.swap !== null && page.swap.raisedTab === 2
                            dimmed: page.swap !== null && page.swap.raisedTab === 1
                            leftEnd: !mayaTab.visible
                            onChosen: page.swap.selectTab(2)
                        }
                    }
                    Rectangle {
                        id: badge
                        objectName: "swapBadge"
                        visible: page.swap !== null && page.swap.badgeTab !== 0
                        readonly property bool overMaya: page.swap !== null && page.swap.badgeTab === 1
                        x: overMaya ? tabs.x - 12 : tabs.x + tabs.width - width + 12
                        y: 0
                        width: badgeText.implicitWidth + 16
                        height: 24
                        radius: 6
                        color: CorvaneTheme.success
                        CVText {
                            id: badgeText
                            objectName: "swapBadgeText"
                            anchors.centerIn: parent
                            text: page.swap ? page.swap.badgeText : ""
                            style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: "white" })
                        }
                    }
                }
            }

            // From and To.
            Item {
                id: panels
                anchors.horizontalCenter: parent.horizontalCenter
                width: content.inner
                height: content.stacked ? fromPanel.height + toPanel.height + 72 : Math.max(fromPanel.height, toPanel.height)
                readonly property real panelWidth: content.stacked ? width : (width - 72) / 2

                Panel {
                    id: fromPanel
                    objectName: "swapFromPanel"
                    width: panels.panelWidth
                    // Side by side the two panels stand equally tall, a quote's reason line included.
                    height: Math.max(fromColumn.implicitHeight, content.stacked ? 0 : toColumn.implicitHeight) + 40
                    Column {
                        id: fromColumn
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 14
                        Item {
                            width: parent.width
                            height: 20
                            CVText { objectName: "swapFromLabel"; ToastKeepOut.title: true; text: page.swap ? page.swap.fromLabel : ""; style: CorvaneTheme.titleSmall }
                            CVText {
                                objectName: "swapFromBalance"
                                visible: page.unlocked
                                anchors.right: parent.right
                                text: page.swap ? page.swap.fromBalanceText : ""
                                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        Selector {
                            objectName: "swapFromSelector"
                            chain: page.swap ? page.swap.fromChainHandle : null
                            text: page.swap ? page.swap.fromSelectorText : ""
                            action: function () { return page.swap.openInputSelector(); }
                        }
                        CVAmountField {
                            id: amountField
                            objectName: "swapAmountField"
                            // A notice that names the amount ("Try another amount") keeps off
                            // it, its fiat line and the shares.
                            ToastKeepOut.next: true
                            readonly property string toastKeepOutNamed: "amount"
                            width: parent.width
                            font: CorvaneTheme.headlineMedium.font
                            surfaceColor: CorvaneTheme.secondaryBackground
                            placeholderText: "Amount"
                            text: page.swap ? page.swap.amountTextController.text : ""
                            onTextEdited: page.swap.amountTyped(text)
                        }
                        CVText {
                            objectName: "swapAmountMinimum"
                            visible: text !== ""
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            text: page.swap ? page.swap.amountMinimumText : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.errorText })
                        }
                        CVText {
                            objectName: "swapInputFiat"
                            ToastKeepOut.next: true
                            readonly property string toastKeepOutNamed: "amount"
                            anchors.right: parent.right
                            text: page.swap ? page.swap.inputFiatText : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                        }
                        Row {
                            objectName: "swapShortcuts"
                            ToastKeepOut.next: true
                            readonly property string toastKeepOutNamed: "amount"
                            visible: page.unlocked
                            anchors.right: parent.right
                            spacing: 8
                            ShareButton { objectName: "swapShare100"; text: "100%"; action: function () { return page.swap.share(1); } }
                            ShareButton { objectName: "swapShare50"; text: "50%"; action: function () { return page.swap.share(0.5); } }
                            ShareButton { objectName: "swapShare20"; text: "20%"; action: function () { return page.swap.share(0.2); } }
                        }
                    }
                }

                CorvaneIconButton {
                    objectName: "swapExchange"
                    x: content.stacked ? (panels.width - width) / 2 : fromPanel.width + 12
                    y: content.stacked ? fromPanel.height + 12 : (panels.height - height) / 2
                    glyph: 0xE902
                    iconSize: 18
                    buttonSize: 48
                    borderRadius: 24
                    borderWidth: 1
                    borderColor: CorvaneTheme.primary
                    iconColor: CorvaneTheme.primary
                    rotation: content.stacked ? 90 : 0
                    action: function () { return page.swap.exchangeAssets(); }
                }

                Panel {
                    id: toPanel
                    objectName: "swapToPanel"
                    ToastKeepOut.next: true
                    x: content.stacked ? 0 : panels.width - width
                    y: content.stacked ? fromPanel.height + 72 : 0
                    width: panels.panelWidth
                    height: Math.max(toColumn.implicitHeight + 40, content.stacked ? 0 : fromPanel.height)
                    Column {
                        id: toColumn
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 14
                        Item {
                            width: parent.width
                            height: 20
                            CVText { objectName: "swapToLabel"; ToastKeepOut.title: true; text: page.swap ? page.swap.toLabel : ""; style: CorvaneTheme.titleSmall }
                            CVText {
                                objectName: "swapToBalance"
                                visible: page.unlocked
                                anchors.right: parent.right
                                text: page.swap ? page.swap.toBalanceText : ""
                                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        Selector {
                            objectName: "swapToSelector"
                            chain: page.swap ? page.swap.toChainHandle : null
                            text: page.swap ? page.swap.toSelectorText : ""
                            action: function () { return page.swap.openOutputSelector(); }
                        }
                        Item {
                            width: parent.width
                            height: amountField.height
                            HistoryLoading {
                                objectName: "swapLoading"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                running: page.swap !== null && page.swap.loadingQuote
                                visible: running
                            }
                            CVText {
                                objectName: "swapAmountOut"
                                visible: page.swap !== null && !page.swap.loadingQuote
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.swap ? page.swap.amountOutText : ""
                                style: CorvaneTheme.headlineMedium
                            }
                        }
                        CVText {
                            objectName: "swapOutputFiat"
                            anchors.right: parent.right
                            text: page.swap ? page.swap.outputFiatText : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                        }
                        CVText {
                            objectName: "swapQuoteProblem"
                            visible: text !== ""
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            // Whole, however long: a refusal after a mined approval says what
                            // became of the approval in its last words.
                            wrapMode: Text.Wrap
                            text: page.swap ? page.swap.quoteProblemText : ""
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.errorText })
                        }
                    }
                }
            }

            CVText {
                objectName: "swapRate"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.swap ? page.swap.rateText : ""
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }

            Row {
                objectName: "swapAddressRow"
                visible: page.swap !== null && page.swap.showAddressRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                CVButtonWidget {
                    objectName: "swapEditAddress"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Edit receiving address"
                    options: CVButtonOptions {
                        height: 36; color: "transparent"; borderRadius: 8; paddingLeft: 4; paddingRight: 8; iconPadding: 3
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
                    }
                    action: function () { return page.swap.editReceivingAddress(); }
                }
                CVText {
                    objectName: "swapOtherAddress"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text.length > 0
                    text: page.swap ? page.swap.otherAddressText : ""
                    style: CorvaneTheme.bodyMedium
                }
            }

            // The fees, opened and closed by its arrow, with the count-down in its header.
            Panel {
                id: fees
                objectName: "swapFees"
                property bool open: false
                visible: page.swap !== null && page.swap.showFees
                anchors.horizontalCenter: parent.horizontalCenter
                width: content.inner
                height: feesColumn.implicitHeight + 24
                Column {
                    id: feesColumn
                    x: 20
                    y: 12
                    width: parent.width - 40
                    spacing: 10
                    Item {
                        width: parent.width
                        height: 32
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            CVText { anchors.verticalCenter: parent.verticalCenter; text: "Total Fees"; style: CorvaneTheme.titleSmall }
                            SendTimerIcon { anchors.verticalCenter: parent.verticalCenter; size: 14 }
                            Loader {
                                anchors.verticalCenter: parent.verticalCenter
                                // The count-down's view lives while the panel is shown.
                                active: fees.visible
                                sourceComponent: CorvaneTimer {
                                    objectName: "swapCountdown"
                                    initialTime: 30000
                                    controller: page.swap ? page.swap.timerController : null
                                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                                }
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            CVText {
                                objectName: "swapTotalFees"
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.swap ? page.swap.totalFeesText : ""
                                style: CorvaneTheme.titleSmall
                            }
                            CorvaneIconButton {
                                objectName: "swapFeesToggle"
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 0xF078
                                rotation: fees.open ? 180 : 0
                                iconSize: 12
                                buttonSize: 32
                                action: function () { fees.open = !fees.open; }
                            }
                        }
                    }
                    Column {
                        visible: fees.open
                        width: parent.width
                        spacing: 8
                        FeeRow { label: "Slippage Fees"; valueName: "swapSlippage"; value: page.swap ? page.swap.slippageText : "" }
                        FeeRow { label: "Outbound Fees"; valueName: "swapOutbound"; value: page.swap ? page.swap.outboundText : "" }
                        FeeRow { label: "Affiliate Fees"; valueName: "swapAffiliate"; value: page.swap ? page.swap.affiliateText : "" }
                        FeeRow {
                            label: "Network Fees"; valueName: "swapNetworkFee"; value: page.swap ? page.swap.networkFeeText : ""
                            visible: value !== ""
                        }
                    }
                }
            }

            CVButtonWidget {
                objectName: "swapViewDetails"
                visible: page.swap !== null && page.swap.showDetails
                anchors.horizontalCenter: parent.horizontalCenter
                text: "View Details"
                iconGlyph: 0xF05A
                iconSize: 14
                options: CVButtonOptions {
                    height: 36; color: "transparent"; borderRadius: 8; paddingLeft: 4; paddingRight: 8; iconPadding: 3
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
                }
                action: function () { return page.swap.viewDetails(); }
            }

            WarningWidget {
                objectName: "swapWarning"
                visible: page.swap !== null && page.swap.warningVisible
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(384, content.width)
                text: page.swap ? page.swap.warningText : ""
            }

            CVButtonWidget {
                id: swapButton
                objectName: "swapButton"
                ToastKeepOut.next: true
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(384, content.width)
                text: page.swap ? page.swap.swapCaption : "Swap"
                iconGlyph: 0xF362
                iconSize: 16
                action: page.swap && page.swap.swapEnabled ? function () { return page.swap.swap(); } : undefined
                options: CVButtonOptions {
                    height: 52; width: swapButton.width; borderRadius: 26; iconPadding: 4
                    color: CorvaneTheme.primary
                    disabledColor: CorvaneTheme.secondaryBackground
                    disabledTextColor: CorvaneTheme.secondaryText
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
            }
        }
    }
}
