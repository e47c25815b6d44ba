import QtQuick
import Pelko

// One currency: its flag in a 30-wide circle, "USD - United States Dollar", a check mark when
// chosen, and a line below. While the flag loads, or when it cannot be loaded, the circle shows
// the currency's abbreviation instead.
Item {
    id: row
    property string currencyAbbreviature
    property string currencyName
    property string flagCode
    property bool isSelected: false
    signal tapped()
    implicitWidth: 390
    implicitHeight: 57

    Item {
        id: line
        width: Math.min(row.width, 650)
        height: 56
        Rectangle {
            id: circle
            objectName: "flagCircle"
            width: 30; height: 30
            radius: 15
            anchors.verticalCenter: parent.verticalCenter
            color: CorvaneTheme.secondaryBackground
            border.width: 1
            border.color: CorvaneTheme.secondaryBackground
            readonly property bool loaded: flag.status === Image.Ready && flag.implicitWidth > 0

            Image {
                id: flag
                visible: false
                source: row.flagCode
                asynchronous: true
                sourceSize: Qt.size(60, 60)
                onStatusChanged: flagCanvas.requestPaint()
            }
            Canvas {
                id: flagCanvas
                objectName: "flagImage"
                anchors.fill: parent
                anchors.margins: 1
                visible: circle.loaded
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    if (!circle.loaded)
                        return;
                    const k = Math.max(width / flag.implicitWidth, height / flag.implicitHeight);
                    const w = flag.implicitWidth * k;
                    const h = flag.implicitHeight * k;
                    ctx.beginPath();
                    ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI);
                    ctx.clip();
                    ctx.drawImage(flag, (width - w) / 2, (height - h) / 2, w, h);
                }
            }
            CVText {
                objectName: "flagAbbreviation"
                anchors.centerIn: parent
                visible: !circle.loaded
                text: row.currencyAbbreviature
                style: CorvaneTheme.override(CorvaneTheme.labelSmall, { fontSize: 8, fontWeight: 600, color: CorvaneTheme.secondaryText })
            }
        }
        CVText {
            objectName: "currencyText"
            anchors.left: circle.right
            anchors.leftMargin: 12
            anchors.right: check.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: row.currencyAbbreviature + " - " + row.currencyName
            style: CorvaneTheme.bodyLarge
        }
        CVIcon {
            id: check
            objectName: "currencyCheck"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: row.isSelected
            glyph: 0xF00C
            size: 18
            color: CorvaneTheme.primary
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: row.width
        height: 1
        color: CorvaneTheme.lineColor
    }
    TapHandler { onTapped: row.tapped() }
}
