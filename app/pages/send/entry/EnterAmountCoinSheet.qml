import QtQuick
import Pelko

// The amount entry's coin picker in a bottom sheet 0.75 of the window high: closes with the
// chosen coin, or with no value from its back button.
Item {
    id: root
    property var chains
    width: Window.width > 0 ? Window.width : 390
    height: (Window.height > 0 ? Window.height : 844) * 0.75
    SelectCoinWidget {
        objectName: "amountCoinPicker"
        anchors.fill: parent
        chains: root.chains
        title: "Select asset"
        searchHint: "Search asset"
        selectAction: function (chain) { CVRouter.closeFor(root, chain); }
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
