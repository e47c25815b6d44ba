import QtQuick
import Pelko

// The receiving address of the desktop swap: the send screens' address dialog, closing with the
// accepted address, or with no value from its back control.
EnterAddressDesktopWidget {
    id: root
    objectName: "swapAddressDialog"
    closeAction: function () { CVRouter.closeFor(root); }
    continueAction: function (address) { CVRouter.closeFor(root, address); }
    TapHandler { onTapped: root.forceActiveFocus() }
}
