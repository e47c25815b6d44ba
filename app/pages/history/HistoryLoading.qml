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
    CVOnScreen { id: onScreen; item: root }
    // Only while the user sees it: unseen, it would have the window drawn every frame.
    Loader {
        active: root.running && onScreen.value
        sourceComponent: LottieAnimation {
            transformOrigin: Item.TopLeft
            scale: root.width / 100
            source: "qrc:/Pelko/assets/lottie_animations/eUfxATncZY_(2).json"
            loops: LottieAnimation.Infinite
            autoPlay: true
        }
    }
}
