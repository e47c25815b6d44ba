import QtQuick
import Pelko

// The recipient entry under a QML opener that sets its properties and actions, as the desktop
// address dialog can: the form is built once the test has set `chain` and `account`.
CVPage {
    id: page
    objectName: "recipientHost"
    property var chain
    property var account
    property bool ready: false
    property var results: []
    Loader {
        anchors.fill: parent
        active: page.ready
        sourceComponent: EnterRecipientWidget {
            objectName: "recipientEntry"
            chain: page.chain
            account: page.account
            buttonText: "Continue"
            initialAddress: "bc1-alice"
            continueAction: function (address, contact, memo) {
                page.results = page.results.concat([address + "|" + (memo === undefined ? "none" : memo)]);
            }
        }
    }
}
