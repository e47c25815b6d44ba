import QtQuick
import Pelko

// The phone receive page's amount sheet, 75 % of the window high: the amount entry without a
// balance check or asset choice; closes with the amount in coin units, or with no value from the
// entry's back button.
Item {
    id: root
    objectName: "receiveAmountSheet"
    property var chain
    property var account
    width: Window.width > 0 ? Window.width : 390
    height: (Window.height > 0 ? Window.height : 844) * 0.75
    TapHandler { onTapped: root.forceActiveFocus() }

    // Only the two top corners are rounded: the rounded rectangle runs on below the clip.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: CorvaneTheme.primaryBackground
        }
    }
    EnterAmountWidget {
        objectName: "receiveAmountEntry"
        width: Math.min(500, root.width)
        height: root.height - 16
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        chain: root.chain
        account: root.account
        checkBalance: false
        canSelectAsset: false
        continueAction: function (amount) { CVRouter.closeFor(root, amount); }
        backAction: function () { CVRouter.closeFor(root); }
    }
}
