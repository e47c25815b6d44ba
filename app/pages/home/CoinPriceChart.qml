import QtQuick
import Pelko

// The price chart of the coin details: the highest and lowest value beside the line, the dates
// of the first and last point under it.
Column {
    id: root
    property var series: []
    property string highest
    property string lowest
    property string earliest
    property string latest
    property real chartHeight: 150
    spacing: 6

    Row {
        width: root.width
        height: root.chartHeight
        spacing: 8
        Item {
            id: values
            width: Math.max(highestText.implicitWidth, lowestText.implicitWidth)
            height: parent.height
            CVText {
                id: highestText
                objectName: "chartHighest"
                text: root.highest
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }
            CVText {
                id: lowestText
                objectName: "chartLowest"
                anchors.bottom: parent.bottom
                text: root.lowest
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
            }
        }
        CorvaneLineChart {
            objectName: "coinChart"
            width: parent.width - values.width - parent.spacing
            height: parent.height
            series: root.series
            backgroundColor: "transparent"
            enableTooltip: true
            tooltipBackgroundColor: CorvaneTheme.secondaryBackground
            showBorder: false
        }
    }
    Item {
        width: root.width
        height: earliestText.implicitHeight
        CVText {
            id: earliestText
            objectName: "chartEarliest"
            text: root.earliest
            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
        }
        CVText {
            objectName: "chartLatest"
            anchors.right: parent.right
            text: root.latest
            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
        }
    }
}
