import QtQuick
import Qt.labs.lottieqt
import Pelko

// The Load page: only the animated logo on the brand colour; its model loads the data and picks
// the first screen once, after the first frame. When the stored wallets cannot be read it shows
// that error with a retry instead of choosing a page.
CVPage {
    id: page
    objectName: "loadPage"
    modelType: "LoadModel"
    backgroundColor: "#F02A5F"
    onFirstFrame: model.start()
    property string errorText: ""
    // Bound once the model exists: asking for it inside a binding would create it there.
    Component.onCompleted: errorText = Qt.binding(function () { return page.model ? page.model.errorText : ""; })

    // The stored wallets could not be read: say so and offer a retry in place of the next page.
    Column {
        objectName: "loadError"
        visible: page.errorText.length > 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 20
        z: 1
        CVText {
            objectName: "loadErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.errorText
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
        }
        CVButtonWidget {
            objectName: "loadRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Try again"
            options: CVButtonOptions {
                height: 40; borderRadius: 12; paddingLeft: 20; paddingRight: 20
                color: "white"
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "#F02A5F" })
            }
            action: function () { return page.model.retry(); }
        }
    }

    Item {
        objectName: "loadLogo"
        visible: page.errorText.length === 0
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        // Drawn at the box's own size (not a 400 x 400 drawing scaled up), so it stays sharp.
        // Only while shown: under the first routed page the animation would run on, redrawing the
        // whole window every frame, unseen.
        Loader {
            objectName: "loadLogoLoader"
            anchors.fill: parent
            active: visible
            sourceComponent: LottieAnimation {
                objectName: "loadLogoAnimation"
                contentsScale: width / 400
                source: "qrc:/Pelko/assets/lottie_animations/LogoSinfondo.json"
                loops: 0
                frameRate: 120
                autoPlay: true
                quality: LottieAnimation.HighQuality
            }
        }
    }
}
