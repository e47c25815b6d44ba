import QtQuick
import Pelko

// "HIDE ZERO VALUES" with its check square: filled with the primary colour while on.
Item {
    id: root
    property bool checked: false
    signal toggled()
    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, 24)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        CVText {
            anchors.verticalCenter: parent.verticalCenter
            text: "HIDE ZERO VALUES"
            style: CorvaneTheme.override(CorvaneTheme.labelMedium, { color: CorvaneTheme.secondaryText })
        }
        Rectangle {
            objectName: "hideZeroBox"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 3
            color: root.checked ? CorvaneTheme.primary : "transparent"
            border.width: 1.5
            border.color: root.checked ? CorvaneTheme.primary : CorvaneTheme.secondaryText
            CVIcon {
                visible: root.checked
                anchors.centerIn: parent
                glyph: 0xF00C
                size: 10
                color: "white"
            }
        }
    }
    TapHandler { onTapped: root.toggled() }
}
