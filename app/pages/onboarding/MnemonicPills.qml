import QtQuick
import Pelko

// The words of a new phrase as numbered pills, in rows that wrap.
Flow {
    id: root
    property var words: []
    spacing: 8
    Repeater {
        model: root.words
        delegate: Rectangle {
            required property int index
            required property string modelData
            objectName: "pill_" + (index + 1)
            width: pillRow.implicitWidth + 24
            height: 36
            radius: 12
            color: CorvaneTheme.secondaryBackground
            Row {
                id: pillRow
                anchors.centerIn: parent
                CVText {
                    text: (index + 1) + " "
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
                CVText { text: modelData; style: CorvaneTheme.bodyMedium }
            }
        }
    }
}
