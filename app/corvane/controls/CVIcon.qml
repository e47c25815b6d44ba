import QtQuick
import Pelko

// Our own glyphs, drawn from paths on a 24 x 24 grid, at the code points the screens name.
Item {
    id: root
    property int glyph: 0
    property real size: 16
    property color color: CorvaneTheme.primaryText
    implicitWidth: size
    implicitHeight: size

    readonly property var glyphs: ({
        // exclamation mark
        0x21: { fill: "M10.4 3h3.2l-0.6 12h-2z M12 17.2a1.9 1.9 0 1 1 0 3.8a1.9 1.9 0 1 1 0-3.8z" },
        // chevron down
        0xF078: { stroke: "M4.5 8.5L12 16l7.5-7.5", width: 3 },
        // check in a filled circle
        0xF058: { fill: "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z M10.4 16.6l-4.6-4.6l1.6-1.6l3 3l6.2-6.2l1.6 1.6z", oddEven: true },
        // copy
        0xF0C5: { stroke: "M9 8h10v13h-10z M5 16V4h10", width: 2 },
        // information, outlined
        0xF05A: { stroke: "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z M12 11v6 M12 7.2v0.6", width: 2 },
        // globe crossed out
        0xE0A0: { stroke: "M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0z M3 12h18 M12 3c3 3 3 15 0 18 M12 3c-3 3-3 15 0 18 M4 4l16 16", width: 1.8 },
        // close
        0xF00D: { stroke: "M6 6l12 12 M18 6l-12 12", width: 2.5 },
        // back arrow
        0xF060: { stroke: "M20 12H5 M11 5l-7 7l7 7", width: 2.5 },
        // check mark
        0xF00C: { stroke: "M4 12.5l5 5L20 6.5", width: 3.2 },
        // small arrow up (ascending) and down (descending)
        0xE90C: { fill: "M12 3l8 10h-5v8h-6v-8H4z" },
        0xE90B: { fill: "M12 21l8-10h-5V3h-6v8H4z" }
    })
    readonly property var spec: glyphs[glyph] || glyphs[0x21]

    Canvas {
        id: canvas
        anchors.fill: parent
        antialiasing: true
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const k = root.size / 24;
            ctx.scale(k, k);
            ctx.path = root.spec.fill || root.spec.stroke;
            if (root.spec.fill) {
                ctx.fillRule = root.spec.oddEven ? Qt.OddEvenFill : Qt.WindingFill;
                ctx.fillStyle = root.color;
                ctx.fill();
            } else {
                ctx.lineWidth = root.spec.width;
                ctx.lineCap = "round";
                ctx.lineJoin = "round";
                ctx.strokeStyle = root.color;
                ctx.stroke();
            }
        }
    }
    onColorChanged: canvas.requestPaint()
    onGlyphChanged: canvas.requestPaint()
    onSizeChanged: canvas.requestPaint()
}
