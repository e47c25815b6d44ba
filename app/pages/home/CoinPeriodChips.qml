import QtQuick
import Pelko

// The chart periods of the coin details: "24H", "1W", "1M", "1Y"; the chosen one filled.
Row {
    id: root
    property int selected: 1
    signal chosen(int period)
    spacing: 4
    Repeater {
        model: ["24H", "1W", "1M", "1Y"]
        delegate: Rectangle {
            required property string modelData
            required property int index
            objectName: "periodChip_" + modelData
            width: 44
            height: 28
            radius: 8
            color: index === root.selected ? CorvaneTheme.secondaryBackground : "transparent"
            CVText {
                anchors.centerIn: parent
                text: modelData
                style: CorvaneTheme.override(CorvaneTheme.labelLarge, {
                    color: index === root.selected ? CorvaneTheme.primaryText : CorvaneTheme.secondaryText })
            }
            TapHandler { onTapped: root.chosen(index) }
        }
    }
}
