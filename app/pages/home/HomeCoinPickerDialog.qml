import QtQuick
import Pelko

// The coin picker of the phone home's Send and Receive, in a centred dialog: closes with the
// chosen coin, or with no value from its back button.
Item {
    id: root
    property var chains
    property string title
    property string searchHint
    width: Math.min(480, (Window.width > 0 ? Window.width : 390) - 32)
    height: (Window.height > 0 ? Window.height : 844) * 0.8
    TapHandler { onTapped: root.forceActiveFocus() }
    SelectCoinWidget {
        objectName: "homeCoinPicker"
        anchors.fill: parent
        chains: root.chains
        title: root.title
        searchHint: root.searchHint
        selectAction: function (chain) { CVRouter.closeFor(root, chain); }
        closeAction: function () { CVRouter.closeFor(root); }
    }
}
