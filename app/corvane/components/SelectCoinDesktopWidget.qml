import QtQuick
import Pelko

// The coin picker in a centred desktop dialog card, 680 wide and 80 % of the window high.
CorvaneView {
    id: root
    modelType: "SelectCoinDesktopModel"
    property var chains
    property string title
    property string searchHint
    property var selectAction: function (chain) {}
    property var closeAction: function () {}
    readonly property SelectCoinDesktopModel dialog: model
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: 680
    height: windowHeight * 0.8
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        clip: true
        color: CorvaneTheme.primaryBackground
        // The list ends above the card's rounded foot, so its last row is never cut by the edge.
        WrapWithModel {
            anchors.fill: parent
            anchors.bottomMargin: 12
            model: root.dialog ? root.dialog.selectCoinModel : null
            SelectCoinWidget {
                objectName: "desktopPicker"
                chains: root.chains
                title: root.title
                searchHint: root.searchHint
                selectAction: function (chain) { root.selectAction(chain); }
                closeAction: function () { root.closeAction(); }
            }
        }
    }
}
