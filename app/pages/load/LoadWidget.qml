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

    Item {
        objectName: "loadLogo"
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        // The animation draws at its own 400 x 400 size; scale it to the box.
        LottieAnimation {
            transformOrigin: Item.TopLeft
            scale: parent.width / 400
            source: "qrc:/Pelko/assets/lottie_animations/LogoSinfondo.json"
        loops: 0
        frameRate: 120
        autoPlay: true
            quality: LottieAnimation.HighQuality
        }
    }
}
