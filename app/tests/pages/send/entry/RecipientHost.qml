import QtQuick
import Pelko

// The recipient entry as a page shows it; the tests and the screenshot tool give its model the
// parameters.
CVPage {
    id: page
    EnterRecipientWidget {
        objectName: "recipientEntry"
        anchors.fill: parent
        anchors.topMargin: 8
    }
}
