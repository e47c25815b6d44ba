import QtQuick
import Pelko

// The desktop contact page header: an icon button and the caption; nothing to its right.
CorvaneView {
    id: root
    modelType: "TopBarDesktopModel"
    property var leftAction: function () {}
    property int leftIcon: 0xF053
    property color leftIconColor: CorvaneTheme.primaryText
    property real leftIconSize: 24
    // Kept for callers; no control runs it.
    property var rightAction: function () {}
    property string title
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        CorvaneIconButton {
            objectName: "topBarDesktopLeft"
            glyph: root.leftIcon
            iconSize: root.leftIconSize
            iconColor: root.leftIconColor
            buttonSize: 40
            borderRadius: 100
            borderColor: "transparent"
            borderWidth: 1
            fillColor: "transparent"
            action: root.leftAction
        }
        CVText {
            objectName: "topBarDesktopTitle"
            ToastKeepOut.title: true
            leftPadding: 10
            rightPadding: 10
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            style: CorvaneTheme.headlineMedium
        }
        Item { width: 0; height: 0 }
    }
}
