import QtQuick
import Pelko

// The password confirmation in a 680-wide desktop frame; its back and confirm call this frame's
// own back and confirm callbacks.
Item {
    id: root
    objectName: "confirmPasswordDesktop"
    property var backCallback: undefined
    property var confirmCallback: undefined
    property string buttonText
    property string description
    property bool popOnConfirm: true
    property int requestId: 0
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    width: Math.min(680, windowWidth)
    height: inner.height
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
    }
    ConfirmPasswordWidget {
        id: inner
        widthFactor: 0
        width: root.width
        buttonText: root.buttonText
        description: root.description
        popOnConfirm: root.popOnConfirm
        requestId: root.requestId
        backCallback: root.backCallback
        confirmCallback: root.confirmCallback
    }
}
