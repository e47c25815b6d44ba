import QtQuick
import Pelko

// The learn-more sheet's picture: a sealed two-coloured capsule with a keyhole, drawn in the
// theme's colours, so it follows the light and dark themes.
Canvas {
    id: root
    readonly property color firstColor: CorvaneTheme.primary
    readonly property color secondColor: CorvaneTheme.alternate
    readonly property color shadowColor: CorvaneTheme.lineColor
    readonly property color sealColor: CorvaneTheme.primaryBackground
    implicitWidth: 160
    implicitHeight: 168
    antialiasing: true
    onFirstColorChanged: requestPaint()
    onSecondColorChanged: requestPaint()
    onSealColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(width / 160, height / 168);
        // The shadow under it.
        ctx.fillStyle = root.shadowColor;
        ctx.beginPath();
        ctx.ellipse(36, 148, 88, 14);
        ctx.fill();
        // The capsule, leaning: two halves, 52 wide and 128 long in all.
        ctx.translate(80, 78);
        ctx.rotate(-Math.PI / 5);
        const half = function (colour, sign) {
            ctx.fillStyle = colour;
            ctx.beginPath();
            ctx.moveTo(-26, 0);
            ctx.lineTo(-26, sign * 38);
            ctx.arc(0, sign * 38, 26, Math.PI, 0, sign > 0);
            ctx.lineTo(26, 0);
            ctx.closePath();
            ctx.fill();
        };
        half(root.firstColor, -1);
        half(root.secondColor, 1);
        // A shine along one side.
        ctx.fillStyle = Qt.rgba(1, 1, 1, 0.28);
        ctx.beginPath();
        ctx.roundedRect(-18, -50, 8, 36, 4, 4);
        ctx.fill();
        // The seal between the halves, with its keyhole.
        ctx.fillStyle = root.sealColor;
        ctx.fillRect(-26, -4, 52, 8);
        ctx.beginPath();
        ctx.arc(0, 0, 13, 0, 2 * Math.PI);
        ctx.fill();
        ctx.fillStyle = root.firstColor;
        ctx.beginPath();
        ctx.arc(0, -2, 4, 0, 2 * Math.PI);
        ctx.fill();
        ctx.fillRect(-1.5, -1, 3, 8);
    }
}
