import QtQuick
import Pelko

// The "No internet connection" notice, centred in the toast area.
CorvaneView {
    id: root
    modelType: "NoInternetNotificationModel"
    implicitWidth: card.width
    implicitHeight: card.height

    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.implicitWidth + 32
        height: row.implicitHeight + 32
        radius: 8
        color: CorvaneTheme.secondaryBackground
        border.width: 1
        border.color: CorvaneTheme.lineColor
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 16
            CVIcon { glyph: 0xE0A0; size: 20; color: CorvaneTheme.error; anchors.verticalCenter: parent.verticalCenter }
            CVText {
                objectName: "noInternetText"
                anchors.verticalCenter: parent.verticalCenter
                text: "No internet connection"
                style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.errorText })
            }
        }
    }
}
