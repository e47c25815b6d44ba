import QtQuick

// Plays a fade-in once when its content is first shown: opacity 0 to 1 with an ease-in curve.
Item {
    id: root
    property int duration: 50
    property int delay: 110
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: 0
    }
    SequentialAnimation {
        running: true
        PauseAnimation { duration: root.delay }
        NumberAnimation { target: holder; property: "opacity"; to: 1; duration: root.duration; easing.type: Easing.InQuad }
    }
}
