import QtQuick
import Pelko

// The amount entry as a C++ parent page holds it: the page's model (`held`, set by the test with
// its parameters and callbacks) handed down, then the component built under it.
CVPage {
    id: page
    objectName: "amountHost"
    property EnterAmountModel held: null
    Loader {
        anchors.fill: parent
        active: page.held !== null
        sourceComponent: WrapWithModel {
            model: page.held
            EnterAmountWidget { objectName: "amountEntry" }
        }
    }
}
