import QtQuick
import Pelko

// A running count-down as text. The controller (owned by the screen's model) drives it; the
// screen's change and end callbacks live on the controller, so they outlast this view.
CVText {
    id: root
    property int initialTime: 0
    property CorvaneTimerController controller
    property CorvaneTimerState timerState: null
    objectName: "corvaneTimer"
    text: timerState ? timerState.displayTime : ""
    horizontalAlignment: Text.AlignLeft
    Component.onCompleted: timerState = controller ? controller.attachView(initialTime) : null
}
