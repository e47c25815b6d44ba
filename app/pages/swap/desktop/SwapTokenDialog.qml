import QtQuick
import Pelko

// "Select a token" of the desktop swap: closes with the chosen chain, or with no value from its
// close button.
SelectCoinDesktopWidget {
    id: root
    objectName: "swapTokenDialog"
    title: "Select a token"
    searchHint: "Search token"
    selectAction: function (chain) { CVRouter.closeFor(root, chain); }
    closeAction: function () { CVRouter.closeFor(root); }
    TapHandler { onTapped: root.forceActiveFocus() }
}
