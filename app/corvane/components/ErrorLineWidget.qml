import QtQuick
import Pelko

// A one-line error with an exclamation mark in a small circle.
CorvaneView {
    id: root
    modelType: "ErrorLineModel"
    property string text
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Rectangle {
            width: 16
            height: 16
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: CorvaneTheme.error
            anchors.verticalCenter: parent.verticalCenter
            CVIcon { anchors.centerIn: parent; glyph: 0x21; size: 12; color: CorvaneTheme.error }
        }
        CVText {
            objectName: "errorLineText"
            text: root.text.length > 0 ? root.text : "Error."
            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText, fontSize: 12 })
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
