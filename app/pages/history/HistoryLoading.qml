import QtQuick
import Qt.labs.lottieqt
import Pelko

// The history pages' loading animation.
Item {
    id: root
    property bool running: false
    implicitWidth: 40
    implicitHeight: 40
    clip: true
    Loader {
        active: root.running
        sourceComponent: LottieAnimation {
            transformOrigin: Item.TopLeft
            scale: root.width / 100
            source: "qrc:/Pelko/assets/lottie_animations/eUfxATncZY_(2).json"
            loops: LottieAnimation.Infinite
            autoPlay: true
        }
    }
}
