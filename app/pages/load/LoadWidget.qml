import QtQuick
import Qt.labs.lottieqt
import Pelko

// The Load page: only the animated logo on the brand colour; its model loads the data and picks
// the first screen once, after the first frame.
CVPage {
    id: page
    objectName: "loadPage"
    modelType: "LoadModel"
    backgroundColor: "#F02A5F"
    onFirstFrame: model.start()

    LottieAnimation {
        objectName: "loadLogo"
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        source: "qrc:/Pelko/assets/lottie_animations/LogoSinfondo.json"
        loops: 0
        frameRate: 120
        autoPlay: true
        quality: LottieAnimation.HighQuality
    }
}
