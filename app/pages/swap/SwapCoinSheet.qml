import QtQuick
import Pelko

// The swap page's token picker in a bottom sheet 0.75 of the window high: closes with the chosen
// token, or with no value from its back button.
Item {
    id: root
    objectName: "swapCoinSheet"
    property var chains
    width: Window.width > 0 ? Window.width : 390
    height: (Window.height > 0 ? Window.height : 844) * 0.75
    SelectCoinWidget {
        objectName: "swapCoinPicker"
        anchors.fill: parent
        chains: root.chains
        title: "Select Token"
        searchHint: "Search Token"
        selectAction: function (chain) { CVRouter.closeFor(root, chain); }
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
