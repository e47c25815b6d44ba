import QtQuick
import Pelko

// A line chart with the tooltip of the touched points above them. `series`: a list of
// { xData, yData, color, width, showDots, showArea, areaColor }.
CVLineChartItem {
    id: chart
    objectName: "lineChart"
    property color tooltipBackgroundColor: "black"

    Rectangle {
        id: tooltip
        objectName: "chartTooltip"
        visible: chart.enableTooltip && chart.touched
        radius: 4
        color: chart.tooltipBackgroundColor
        width: Math.min(120, items.implicitWidth + 32)
        height: items.implicitHeight + 16
        x: chart.tooltipAnchor.x - width / 2
        y: chart.tooltipAnchor.y - 16 - height
        Column {
            id: items
            anchors.centerIn: parent
            Repeater {
                model: chart.tooltipItems
                CVText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, 120 - 32)
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: modelData.text
                    style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontSize: 14, fontWeight: 700, color: modelData.color })
                }
            }
        }
    }
}
