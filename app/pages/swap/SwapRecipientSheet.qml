import QtQuick
import Pelko

// The receiving address of a swap: the recipient entry over the whole window, for the output
// chain, with no memo and no balance test. Continue closes the sheet with the address; back
// closes it with nothing.
Item {
    id: root
    objectName: "swapRecipientSheet"
    property var chain
    property var account
    width: Window.width > 0 ? Window.width : 390
    height: Window.height > 0 ? Window.height : 844

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
    }
    EnterRecipientWidget {
        objectName: "swapRecipientEntry"
        y: 16
        width: root.width
        height: root.height - y
        chain: root.chain
        account: root.account
        buttonText: "Continue"
        checkBalance: false
        showMemo: false
        backAction: function () { CVRouter.closeFor(root); }
        continueAction: function (address, contact, memo) { CVRouter.closeFor(root, address); }
    }
}
