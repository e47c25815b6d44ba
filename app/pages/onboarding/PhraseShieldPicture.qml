import QtQuick
import Pelko

// The safety notice's picture: a shield holding a padlock, drawn in the theme's primary colour.
Canvas {
    id: root
    property color color: CorvaneTheme.primary
    implicitWidth: 102
    implicitHeight: 134
    antialiasing: true
    onColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(width / 102, height / 134);
        const shield = function (top, side, bottom) {
            ctx.beginPath();
            ctx.moveTo(51, top);
            ctx.lineTo(102 - side, top + 16);
            ctx.lineTo(102 - side, 62);
            ctx.bezierCurveTo(102 - side, 94, 78 - side / 2, 116 - side / 2, 51, bottom);
            ctx.bezierCurveTo(24 + side / 2, 116 - side / 2, side, 94, side, 62);
            ctx.lineTo(side, top + 16);
            ctx.closePath();
            ctx.fill();
        };
        ctx.fillStyle = root.color;
        shield(4, 6, 130);
        ctx.fillStyle = Qt.rgba(1, 1, 1, 0.18);
        shield(16, 16, 118);
        // The padlock: its shackle, its body and the keyhole.
        ctx.strokeStyle = "white";
        ctx.lineWidth = 6;
        ctx.beginPath();
        ctx.moveTo(38, 66);
        ctx.lineTo(38, 56);
        ctx.arc(51, 56, 13, Math.PI, 0);
        ctx.lineTo(64, 66);
        ctx.stroke();
        ctx.fillStyle = "white";
        ctx.beginPath();
        ctx.roundedRect(29, 64, 44, 34, 7, 7);
        ctx.fill();
        ctx.fillStyle = root.color;
        ctx.beginPath();
        ctx.arc(51, 78, 5, 0, 2 * Math.PI);
        ctx.fill();
        ctx.fillRect(49, 80, 4, 10);
    }
}
