import QtQuick
import Qt.labs.lottieqt
import Pelko

// The loading toast: a looping animation and "Loading data".
CorvaneView {
    id: root
    modelType: "LoadingSnackBarModel"
    implicitWidth: 300
    implicitHeight: 52

    Row {
        x: 16
        y: 8
        width: root.width - 32
        spacing: 8
        Item {
            id: box
            width: 36
            height: 36
            clip: true
            CVOnScreen { id: onScreen; item: box }
            // The animation draws at its own 100 x 100 size; scale it into the box. Only while
            // the user sees it: unseen, it would have the window drawn every frame.
            Loader {
                anchors.fill: parent
                active: onScreen.value
                sourceComponent: LottieAnimation {
                    transformOrigin: Item.TopLeft
                    scale: 36 / 100
                    source: "qrc:/Pelko/assets/lottie_animations/eUfxATncZY_(2).json"
                    loops: LottieAnimation.Infinite
                    autoPlay: true
                    quality: LottieAnimation.HighQuality
                }
            }
        }
        CVText {
            objectName: "loadingText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Loading data"
            style: CorvaneTheme.titleSmall
        }
    }
}
