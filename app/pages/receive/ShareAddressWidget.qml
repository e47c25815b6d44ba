import QtQuick
import Pelko

// The phone receive page: the network warning and the payment-code card with Copy, the amount and
// memo sheets and Share. Without an account on the selected chain only the header, a line saying
// why and the navigation show.
CVPage {
    id: page
    objectName: "shareAddressPage"
    modelType: "ShareAddressModel"
    readonly property ShareAddressModel receive: model
    readonly property int rev: receive ? receive.revision : 0
    readonly property bool shown: receive ? (rev, receive.hasAccount) : false
    onFirstFrame: { receive.start(); receive.refresh(); }

    Flickable {
        id: flick
        objectName: "shareAddressScroll"
        y: page.receive ? (page.rev, page.receive.pageTopMargin) : 0
        width: page.width
        height: page.height - y - bottomNav.height
        contentWidth: width
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: Math.min(500, page.width - 32)
            x: (page.width - width) / 2
            spacing: 16

            WrapWithModel {
                width: content.width
                height: header.implicitHeight
                model: page.receive ? page.receive.topBarModel : null
                TopBarWidget {
                    id: header
                    objectName: "shareAddressHeader"
                    leftIcon: 0xF053
                    leftAction: function () { page.receive.back(); }
                    rightAction: function () {}
                    title: "Receive"
                }
            }
            EmptyListWidget {
                objectName: "shareAddressEmpty"
                visible: page.receive ? (page.rev, page.receive.emptyText !== "") : false
                width: content.width
                text: page.receive ? (page.rev, page.receive.emptyText) : ""
                alignTop: true
            }
            WrapWithModel {
                visible: page.shown
                width: content.width
                height: warning.implicitHeight
                model: page.receive ? page.receive.warningModel : null
                WarningWidget {
                    id: warning
                    objectName: "shareAddressWarning"
                    text: page.receive ? (page.rev, page.receive.warningText) : ""
                }
            }
            Rectangle {
                objectName: "shareAddressCard"
                visible: page.shown
                width: content.width
                height: card.implicitHeight + 40
                radius: 12
                color: CorvaneTheme.secondaryBackground
                ReceiveCodeCard {
                    id: card
                    x: 16
                    y: 20
                    width: parent.width - 32
                    request: page.receive
                    qrSize: 220
                    assetPicker: true
                    withButtons: false
                    pickAsset: function () { return page.receive.openAssetPicker(); }
                }
            }
            ReceiveButtonRow {
                visible: page.shown
                anchors.horizontalCenter: parent.horizontalCenter
                request: page.receive
                editAmount: function () { return page.receive.openAmountSheet(); }
                editMemo: function () { return page.receive.openMemoSheet(); }
            }
        }
    }

    Rectangle {
        anchors.fill: bottomNav
        color: CorvaneTheme.primaryBackground
    }
    WrapWithModel {
        id: bottomNav
        y: page.height - height
        width: page.width
        height: 57
        model: page.receive ? page.receive.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 1 }
    }
}
