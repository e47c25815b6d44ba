import QtQuick
import Pelko

// The password confirmation in a 680-wide desktop frame; its back and confirm call this frame's
// own back and confirm callbacks. The frame's model owns the inner confirmation's model.
CorvaneView {
    id: root
    objectName: "confirmPasswordDesktop"
    modelType: "ConfirmPasswordDesktopModel"
    property var backCallback: undefined
    property var confirmCallback: undefined
    property string buttonText
    property string description
    property bool popOnConfirm: true
    property int requestId: 0
    readonly property ConfirmPasswordDesktopModel frame: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    width: Math.min(680, windowWidth)
    height: wrap.implicitHeight
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.primaryBackground
    }
    WrapWithModel {
        id: wrap
        width: root.width
        model: root.frame ? root.frame.confirmPasswordModel : null
        ConfirmPasswordWidget {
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
}
