import QtQuick
import Pelko

// The contact forms' asset picker: the desktop picker card when `wide`, else a sheet 75 % of the
// window high. Closes with the chosen chain, or with no value from its close button.
Item {
    id: root
    property var chains
    property bool wide: false
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real windowHeight: Window.height > 0 ? Window.height : 844
    width: wide ? 680 : windowWidth
    height: wide ? windowHeight * 0.8 : windowHeight * 0.75
    TapHandler { onTapped: root.forceActiveFocus() }

    Loader {
        anchors.fill: parent
        sourceComponent: root.wide ? desktopPicker : phonePicker
    }
    Component {
        id: desktopPicker
        SelectCoinDesktopWidget {
            objectName: "contactAssetPicker"
            chains: root.chains
            title: "Select asset"
            searchHint: "Search asset"
            selectAction: function (chain) { CVRouter.closeFor(root, chain); }
            closeAction: function () { CVRouter.closeFor(root); }
        }
    }
    Component {
        id: phonePicker
        SelectCoinWidget {
            objectName: "contactAssetPicker"
            chains: root.chains
            title: "Select asset"
            searchHint: "Search asset"
            selectAction: function (chain) { CVRouter.closeFor(root, chain); }
            closeAction: function () { CVRouter.closeFor(root); }
        }
    }
}
