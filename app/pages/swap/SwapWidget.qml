import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.lottieqt
import Pelko

// The phone swap page: the provider tabs, the From and To cards with the exchange button between
// them, the rate, the receiving address, the fees with the quote's count-down, the details link,
// the warning and the swap button, above the bottom navigation. Nothing shows until both assets
// are known.
CVPage {
    id: page
    objectName: "swapPage"
    modelType: "SwapModel"
    readonly property SwapModel swap: model
    readonly property int rev: screen.revision
    readonly property real contentWidth: Math.min(page.width, 500)
    onFirstFrame: {
        screen.start(page.routeParams || {});
        page.refresh();
    }
    onOnScreenChanged: if (page.swap) page.swap.setPageVisible(onScreen)

    SwapScreen {
        id: screen
        model: page.swap
    }

    component Card: Rectangle {
        width: page.contentWidth - 32
        x: 16
        radius: 16
        color: CorvaneTheme.secondaryBackground
    }
    component AssetButton: Item {
        id: assetButton
        property var chain
        property string abbreviation
        property var action
        width: assetRow.implicitWidth
        height: 40
        Row {
            id: assetRow
            spacing: 8
            AssetImg {
                width: 40
                height: 40
                chain: assetButton.chain
                fit: "cover"
            }
            CVText {
                objectName: assetButton.objectName + "Text"
                anchors.verticalCenter: parent.verticalCenter
                text: assetButton.abbreviation
                style: CorvaneTheme.titleLarge
            }
            CVIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xF078
                size: 14
                color: CorvaneTheme.secondaryText
            }
        }
        TapHandler { onTapped: assetButton.action() }
        function press() { return assetButton.action(); }
    }
    // A rounded box whose corners on a joined side stay square.
    component JoinedBox: Item {
        id: joined
        property color fill
        property bool squareLeft: false
        property bool squareRight: false
        clip: true
        Rectangle {
            x: joined.squareLeft ? -12 : 0
            width: joined.width + (joined.squareLeft ? 12 : 0) + (joined.squareRight ? 12 : 0)
            height: joined.height
            radius: 10
            color: joined.fill
        }
    }
    component Tab: Item {
        id: tab
        property string caption
        property url logo
        property bool raised: false
        property bool dimmed: false
        property bool squareLeft: false
        property bool squareRight: false
        signal tapped()
        width: 104
        height: 46
        // The raised tab's deeper shadow, in the brand colour.
        JoinedBox {
            visible: tab.raised
            y: 4
            width: tab.width
            height: 40
            squareLeft: tab.squareLeft
            squareRight: tab.squareRight
            fill: Qt.rgba(CorvaneTheme.primary.r, CorvaneTheme.primary.g, CorvaneTheme.primary.b, 0.55)
        }
        Item {
            y: tab.raised ? 0 : 6
            width: tab.width
            height: 40
            JoinedBox {
                anchors.fill: parent
                squareLeft: tab.squareLeft
                squareRight: tab.squareRight
                fill: CorvaneTheme.secondaryBackground
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                Image {
                    width: 22
                    height: 22
                    sourceSize: Qt.size(44, 44)
                    source: tab.logo
                    anchors.verticalCenter: parent.verticalCenter
                }
                CVText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.caption
                    style: CorvaneTheme.titleSmall
                }
            }
            JoinedBox {
                visible: tab.dimmed
                anchors.fill: parent
                squareLeft: tab.squareLeft
                squareRight: tab.squareRight
                fill: "#73808080"
            }
        }
        TapHandler { onTapped: tab.tapped() }
        function press() { tab.tapped(); }
    }
    component FeeLine: Item {
        property string label
        property string value
        property string valueName
        width: parent ? parent.width : 0
        height: 22
        CVText {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        CVText {
            objectName: parent.valueName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: parent.value
            style: CorvaneTheme.bodyMedium
        }
    }
    component LinkButton: Item {
        id: link
        property string caption
        property var action
        default property alias icon: iconBox.data
        width: linkRow.implicitWidth
        height: 32
        Row {
            id: linkRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Item { id: iconBox; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            CVText {
                anchors.verticalCenter: parent.verticalCenter
                text: link.caption
                style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.primary })
            }
        }
        TapHandler { onTapped: link.action() }
        function press() { return link.action(); }
    }

    TapHandler { onTapped: page.unfocus() }

    TopBarWidget {
        id: header
        objectName: "swapHeader"
        y: 16
        width: page.width
        title: "Swap"
        leftAction: function () {}
        rightAction: function () {}
    }

    Flickable {
        id: scroller
        objectName: "swapScroll"
        visible: screen.ready
        x: (page.width - page.contentWidth) / 2
        y: header.y + header.height
        width: page.contentWidth
        height: bottomNav.y - y
        contentHeight: content.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: page.contentWidth
            spacing: 12

            // Provider tabs with the advantage badge over the winning one. Their room is kept from
            // the start, so the cards below stay where they are when the first quote brings them.
            Item {
                width: parent.width
                height: 62
                Item {
                    objectName: "swapTabs"
                    anchors.fill: parent
                    visible: (page.rev, screen.mayaTab || screen.thorTab)
                    Row {
                        id: tabRow
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 16
                        spacing: 0
                        Tab {
                            id: mayaTab
                            objectName: "swapTabMaya"
                            visible: (page.rev, screen.mayaTab)
                            caption: "MAYA"
                            logo: "qrc:/Pelko/assets/images/maya.svg"
                            raised: (page.rev, screen.raisedTab) === 0
                            dimmed: (page.rev, screen.raisedTab) === 1
                            squareRight: thorTabItem.visible
                            onTapped: screen.selectTab(0)
                        }
                        Tab {
                            id: thorTabItem
                            objectName: "swapTabThor"
                            visible: (page.rev, screen.thorTab)
                            caption: "THOR"
                            logo: "qrc:/Pelko/assets/images/rune.svg"
                            raised: (page.rev, screen.raisedTab) === 1
                            dimmed: (page.rev, screen.raisedTab) === 0
                            squareLeft: mayaTab.visible
                            onTapped: screen.selectTab(1)
                        }
                    }
                    Rectangle {
                        objectName: "swapBadge"
                        readonly property int over: (page.rev, screen.badgeTab)
                        visible: over >= 0 && (over === 0 ? mayaTab.visible : thorTabItem.visible)
                        height: 20
                        width: badgeText.implicitWidth + 12
                        radius: 6
                        // A fixed green that keeps the white figure readable in both themes.
                        color: "#1F9D55"
                        y: 0
                        x: over === 0 ? tabRow.x - 6 : tabRow.x + tabRow.width - width + 6
                        z: 2
                        CVText {
                            id: badgeText
                            objectName: "swapBadgeText"
                            anchors.centerIn: parent
                            text: (page.rev, screen.badgeText)
                            style: CorvaneTheme.override(CorvaneTheme.labelSmall, { color: "white" })
                        }
                    }
                }
            }

            Item {
                id: cards
                width: parent.width
                height: fromCard.height + 8 + toCard.height

                Card {
                    id: fromCard
                    objectName: "swapFromCard"
                    height: fromColumn.implicitHeight + 32
                    Column {
                        id: fromColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Item {
                            width: parent.width
                            height: 20
                            CVText {
                                objectName: "swapFromTitle"
                                ToastKeepOut.title: true
                                width: parent.width - fromBalance.implicitWidth - 8
                                elide: Text.ElideRight
                                text: (page.rev, screen.fromTitle)
                                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                            }
                            CVText {
                                id: fromBalance
                                objectName: "swapFromBalance"
                                visible: (page.rev, screen.unlocked)
                                anchors.right: parent.right
                                text: (page.rev, screen.fromBalance)
                                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        Item {
                            width: parent.width
                            height: 48
                            AssetButton {
                                id: fromAsset
                                objectName: "swapFromAsset"
                                anchors.verticalCenter: parent.verticalCenter
                                chain: (page.rev, screen.fromHandle)
                                abbreviation: (page.rev, screen.fromAbbreviation)
                                action: function () { return screen.pickInput(); }
                            }
                            CVAmountField {
                                id: amountField
                                objectName: "swapAmountField"
                                // A notice that names the amount ("Try another amount") keeps
                                // off it, its fiat line and the shares.
                                ToastKeepOut.next: true
                                readonly property string toastKeepOutNamed: "amount"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - fromAsset.width - 12
                                font: CorvaneTheme.titleLarge.font
                                surfaceColor: CorvaneTheme.secondaryBackground
                                placeholderText: "Amount to swap"
                                text: page.swap && page.swap.tokenAmountTextController ? page.swap.tokenAmountTextController.text : ""
                                onTextEdited: screen.amountTyped(text)
                            }
                        }
                        CVText {
                            objectName: "swapAmountMinimum"
                            visible: text !== ""
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            text: (page.rev, screen.amountMinimum)
                            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText })
                        }
                        CVText {
                            objectName: "swapInputFiat"
                            ToastKeepOut.next: true
                            readonly property string toastKeepOutNamed: "amount"
                            anchors.right: parent.right
                            text: (page.rev, screen.inputFiat)
                            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                        }
                        Row {
                            objectName: "swapShortcuts"
                            ToastKeepOut.next: true
                            readonly property string toastKeepOutNamed: "amount"
                            visible: (page.rev, screen.unlocked)
                            anchors.right: parent.right
                            spacing: 8
                            Repeater {
                                model: [{ caption: "100%", share: 1, name: "100" }, { caption: "50%", share: 0.5, name: "50" },
                                        { caption: "20%", share: 0.2, name: "20" }]
                                CVButtonWidget {
                                    objectName: "swapShare" + modelData.name
                                    text: modelData.caption
                                    options: CVButtonOptions {
                                        width: 64
                                        height: 30
                                        borderRadius: 15
                                        color: CorvaneTheme.primaryBackground
                                        textStyle: CorvaneTheme.override(CorvaneTheme.labelMedium, { color: CorvaneTheme.primaryText })
                                    }
                                    action: function () { return screen.share(modelData.share); }
                                }
                            }
                        }
                    }
                }

                Card {
                    id: toCard
                    objectName: "swapToCard"
                    ToastKeepOut.next: true
                    y: fromCard.height + 8
                    height: toColumn.implicitHeight + 32
                    Column {
                        id: toColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Item {
                            width: parent.width
                            height: 20
                            CVText {
                                objectName: "swapToTitle"
                                ToastKeepOut.title: true
                                width: parent.width - toBalance.implicitWidth - 8
                                elide: Text.ElideRight
                                text: (page.rev, screen.toTitle)
                                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                            }
                            CVText {
                                id: toBalance
                                objectName: "swapToBalance"
                                visible: (page.rev, screen.unlocked)
                                anchors.right: parent.right
                                text: (page.rev, screen.toBalance)
                                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        Item {
                            width: parent.width
                            height: 48
                            AssetButton {
                                id: toAsset
                                objectName: "swapToAsset"
                                anchors.verticalCenter: parent.verticalCenter
                                chain: (page.rev, screen.toHandle)
                                abbreviation: (page.rev, screen.toAbbreviation)
                                action: function () { return screen.pickOutput(); }
                            }
                            CVText {
                                objectName: "swapOutputAmount"
                                visible: !(page.rev, screen.loadingQuote)
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - toAsset.width - 12
                                height: 40
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 10
                                text: (page.rev, screen.outputAmount)
                                style: CorvaneTheme.override(CorvaneTheme.titleLarge, { color: CorvaneTheme.secondaryText })
                            }
                            Item {
                                objectName: "swapOutputLoading"
                                visible: (page.rev, screen.loadingQuote)
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 40
                                height: 40
                                clip: true
                                Loader {
                                    active: parent.visible
                                    sourceComponent: LottieAnimation {
                                        transformOrigin: Item.TopLeft
                                        scale: 40 / 100
                                        source: "qrc:/Pelko/assets/lottie_animations/eUfxATncZY_(2).json"
                                        loops: LottieAnimation.Infinite
                                        autoPlay: true
                                    }
                                }
                            }
                        }
                        CVText {
                            objectName: "swapOutputFiat"
                            anchors.right: parent.right
                            text: (page.rev, screen.outputFiat)
                            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                        }
                        CVText {
                            objectName: "swapQuoteProblem"
                            visible: text !== ""
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            // Whole, however long: a refusal after a mined approval says what
                            // became of the approval in its last words.
                            wrapMode: Text.Wrap
                            text: (page.rev, screen.quoteProblem)
                            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText })
                        }
                    }
                }

                CorvaneIconButton {
                    objectName: "swapExchange"
                    x: (parent.width - width) / 2
                    y: fromCard.height + 4 - height / 2
                    z: 2
                    glyph: 0xE8D5
                    iconSize: 20
                    buttonSize: 40
                    borderRadius: 20
                    fillColor: CorvaneTheme.primaryBackground
                    borderColor: CorvaneTheme.primary
                    borderWidth: 1
                    iconColor: CorvaneTheme.primary
                    action: function () { return screen.exchange(); }
                }
            }

            CVText {
                objectName: "swapRate"
                anchors.horizontalCenter: parent.horizontalCenter
                text: (page.rev, screen.rateText)
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }

            Item {
                objectName: "swapAddressRow"
                visible: (page.rev, screen.showAddressRow)
                x: 16
                width: parent.width - 32
                height: visible ? 32 : 0
                LinkButton {
                    objectName: "swapEditAddress"
                    caption: "Edit receiving address"
                    action: function () { return screen.editAddress(); }
                    SwapEditIcon { size: 16; color: CorvaneTheme.primary }
                }
                CVText {
                    objectName: "swapOtherAddress"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: (page.rev, screen.shortOtherAddress)
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                }
            }

            Card {
                objectName: "swapFees"
                visible: (page.rev, screen.showFees)
                height: visible ? feesColumn.implicitHeight + 24 : 0
                Column {
                    id: feesColumn
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 10
                    Item {
                        objectName: "swapFeesHeader"
                        width: parent.width
                        height: 24
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            CVText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Total Fees"
                                style: CorvaneTheme.titleSmall
                            }
                            SendTimerIcon { anchors.verticalCenter: parent.verticalCenter; size: 14 }
                            CorvaneTimer {
                                objectName: "swapCountdown"
                                anchors.verticalCenter: parent.verticalCenter
                                controller: page.swap ? page.swap.timerController : null
                                initialTime: 30000
                                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            CVText {
                                objectName: "swapFeesTotal"
                                anchors.verticalCenter: parent.verticalCenter
                                text: (page.rev, screen.totalFees)
                                style: CorvaneTheme.bodyMedium
                            }
                            CVIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 0xF078
                                size: 12
                                color: CorvaneTheme.secondaryText
                                rotation: (page.rev, screen.feesOpen) ? 180 : 0
                            }
                        }
                        TapHandler { onTapped: screen.toggleFees() }
                        function press() { screen.toggleFees(); }
                    }
                    Column {
                        objectName: "swapFeesBody"
                        visible: (page.rev, screen.feesOpen && screen.showFeeLines)
                        width: parent.width
                        spacing: 6
                        FeeLine { label: "Slippage Fees:"; valueName: "swapSlippage"; value: (page.rev, screen.slippageFees) }
                        FeeLine { label: "Outbound Fees:"; valueName: "swapOutbound"; value: (page.rev, screen.outboundFees) }
                        FeeLine { label: "Affiliate Fees:"; valueName: "swapAffiliate"; value: (page.rev, screen.affiliateFees) }
                        FeeLine {
                            label: "Network Fees:"; valueName: "swapNetworkFee"; value: (page.rev, screen.networkFees)
                            visible: value !== ""
                        }
                    }
                }
            }

            LinkButton {
                objectName: "swapViewDetails"
                visible: (page.rev, screen.showDetails)
                height: visible ? 32 : 0
                anchors.horizontalCenter: parent.horizontalCenter
                caption: "View Details"
                action: function () { return screen.openDetails(); }
                CVIcon { glyph: 0xF05A; size: 16; color: CorvaneTheme.primary }
            }

            WarningWidget {
                objectName: "swapWarning"
                visible: (page.rev, screen.warningText) !== ""
                x: 16
                width: parent.width - 32
                height: visible ? implicitHeight : 0
                text: (page.rev, screen.warningText)
            }

            CVButtonWidget {
                objectName: "swapButton"
                ToastKeepOut.next: true
                x: 16
                width: parent.width - 32
                text: (page.rev, screen.buttonText)
                iconGlyph: 0xE902
                iconSize: 18
                options: CVButtonOptions {
                    height: 48
                    borderRadius: 12
                    color: CorvaneTheme.primary
                    disabledColor: CorvaneTheme.secondaryBackground
                    disabledTextColor: CorvaneTheme.secondaryText
                    iconPadding: 8
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: (page.rev, screen.buttonEnabled) ? function () { return screen.swap(); } : undefined
            }
        }
    }

    Rectangle {
        anchors.fill: bottomNav
        color: CorvaneTheme.primaryBackground
    }
    BottomNavWidget {
        id: bottomNav
        objectName: "bottomNav"
        y: page.height - height
        width: page.width
        height: 57
        selectedIndex: 2
    }
}
