import QtQuick

// A pencil: the receiving-address edit.
Canvas {
    id: root
    property color color: "black"
    property real size: 16
    width: size
    height: size
    antialiasing: true
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const k = size / 24;
        ctx.scale(k, k);
        ctx.path = "M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 0l0.5 0.5a2.1 2.1 0 0 1 0 3L8.5 19z M13.5 7l3.5 3.5 M4 20h16";
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.strokeStyle = color;
        ctx.stroke();
    }
    onColorChanged: requestPaint()
    onSizeChanged: requestPaint()
}
