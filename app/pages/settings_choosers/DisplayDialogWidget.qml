import QtQuick
import Pelko

// The delay chooser in a centred dialog card: at most 40 % of a window at least 767 wide, else the
// window's width.
CorvaneView {
    id: root
    objectName: "displayDialog"
    modelType: "DisplayDialogModel"
    readonly property DisplayDialogModel dialog: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    width: windowWidth >= 767 ? windowWidth * 0.4 : windowWidth
    height: wrap.height + 48
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: CorvaneTheme.primaryBackground
        WrapWithModel {
            id: wrap
            x: 24; y: 24
            width: root.width - 48
            height: chooser.implicitHeight
            model: root.dialog ? root.dialog.displayComponentModel : null
            DisplayComponentWidget { id: chooser; width: wrap.width }
        }
    }
}
