import QtQuick
import Pelko

// The address a desktop swap sends its output to: the recipient entry in a 680-wide panel, with
// no memo and no balance test, handing back the address alone. The opener closes the dialog from
// its own callbacks.
CorvaneView {
    id: root
    objectName: "enterAddressDesktop"
    modelType: "EnterAddressDesktopModel"
    property var chain
    property var account
    property var closeAction: function () {}
    property var continueAction: function (address) {}
    readonly property EnterAddressDesktopModel frame: model
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: 680
    height: Math.min(windowHeight * 0.8, entry.implicitHeight + 24)
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        clip: true
        color: CorvaneTheme.primaryBackground
        WrapWithModel {
            id: entry
            y: 24
            width: parent.width
            height: parent.height - 24
            implicitHeight: recipient.implicitHeight
            model: root.frame ? root.frame.enterRecipientModel : null
            onUpdate: root.refresh()
            EnterRecipientWidget {
                id: recipient
                objectName: "enterAddressRecipient"
                width: entry.width
                height: entry.height
                chain: root.chain
                account: root.account
                buttonText: "Continue"
                checkBalance: false
                showMemo: false
                backAction: function () { return root.closeAction(); }
                continueAction: function (address, contact, memo) { return root.continueAction(address); }
            }
        }
    }
}
