import QtQuick
import Qt.labs.lottieqt
import Pelko

// The refresh control of the homes: the loading animation while busy, else a replay icon that
// runs `action` (nothing while busy).
Item {
    id: root
    property bool busy: false
    property var action: function () {}
    property real size: 28
    property real iconSize: 18
    property var fillColor: undefined
    implicitWidth: size
    implicitHeight: size
    CVOnScreen { id: onScreen; item: root }

    Item {
        anchors.fill: parent
        visible: root.busy
        clip: true
        // Only while the user sees it: under a hidden row (the total of a locked wallet), a
        // covered page or scrolled out of its list, it would run on unseen, and have the window
        // drawn every frame.
        Loader {
            active: root.busy && onScreen.value
            sourceComponent: LottieAnimation {
                transformOrigin: Item.TopLeft
                scale: root.size / 100
                source: "qrc:/Pelko/assets/lottie_animations/eUfxATncZY_(2).json"
                loops: LottieAnimation.Infinite
                autoPlay: true
            }
        }
    }
    CorvaneIconButton {
        objectName: root.objectName + "Button"
        visible: !root.busy
        anchors.centerIn: parent
        glyph: 0xE042
        iconSize: root.iconSize
        buttonSize: root.size
        borderRadius: root.size / 2
        fillColor: root.fillColor
        iconColor: CorvaneTheme.primaryText
        action: root.busy ? undefined : root.action
    }
}
