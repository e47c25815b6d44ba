import QtQuick
import Pelko

// The phone receive page's asset picker, 75 % of the window high: closes with the chosen coin, or
// with no value from its back button.
Item {
    id: root
    objectName: "receiveAssetSheet"
    property var chains
    width: Window.width > 0 ? Window.width : 390
    height: (Window.height > 0 ? Window.height : 844) * 0.75
    TapHandler { onTapped: root.forceActiveFocus() }
    SelectCoinWidget {
        objectName: "receiveAssetPicker"
        anchors.fill: parent
        chains: root.chains
        title: "Select asset"
        searchHint: "Search asset"
        selectAction: function (chain) { CVRouter.closeFor(root, chain); }
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
