import QtQuick
import Pelko

// A circular progress indicator: an arc turning in the given colour, by default the theme's primary.
Item {
    id: root
    property color color: CorvaneTheme.primary
    property real lineWidth: 2.5
    implicitWidth: 23
    implicitHeight: 23
    // Turns only while the user sees it: unseen, it would have the window drawn every frame.
    CVOnScreen { id: onScreen; item: root }

    Canvas {
        id: arc
        anchors.fill: parent
        antialiasing: true
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const r = Math.min(width, height) / 2 - root.lineWidth;
            ctx.lineWidth = root.lineWidth;
            ctx.lineCap = "round";
            ctx.strokeStyle = root.color;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5);
            ctx.stroke();
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: onScreen.value
        }
    }
    onColorChanged: arc.requestPaint()
}
