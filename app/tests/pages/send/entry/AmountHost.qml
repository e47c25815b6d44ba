import QtQuick
import Pelko

// The amount entry as a page shows it, centred and at most 500 wide; the tests and the
// screenshot tool set its parameters.
CVPage {
    id: page
    EnterAmountWidget {
        objectName: "amountEntry"
        width: Math.min(500, page.width)
        height: page.height
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
