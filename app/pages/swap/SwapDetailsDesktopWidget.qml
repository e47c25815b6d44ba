import QtQuick
import Pelko

// The swap details in a 680-wide desktop panel, at most 80 % of the window high; the panel's
// model owns the details' model.
CorvaneView {
    id: root
    objectName: "swapDetailsDialog"
    modelType: "SwapDetailsDesktopModel"
    property string memo
    property real amount: 0
    property int provider: 0
    readonly property SwapDetailsDesktopModel frame: model
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: 680
    height: Math.min(windowHeight * 0.8, inner.contentHeight + 24)
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: root.refresh()

    Rectangle {
        anchors.fill: parent
        radius: 12
        clip: true
        color: CorvaneTheme.primaryBackground
        WrapWithModel {
            y: 24
            width: parent.width
            height: parent.height - 24
            model: root.frame ? root.frame.swapDetailsModel : null
            SwapDetailsWidget {
                id: inner
                width: root.width
                height: root.height - 24
                memo: root.memo
                amount: root.amount
                provider: root.provider
                inset: 24
                sheet: false
                closeAction: function () { CVRouter.closeFor(root); }
            }
        }
    }
}
