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
        // forward chevron
        0xF054: { stroke: "M8.5 4.5L16 12l-7.5 7.5", width: 3 },
        // filter: three lines, each shorter
        0xE152: { stroke: "M3 6h18 M6 12h12 M10 18h4", width: 2.2 },
        // open in a new page: an arrow out of a box
        0xE89E: { stroke: "M14 4h6v6 M20 4l-9 9 M18 14v6H4V6h6", width: 2 },
        // back chevron
        0xF053: { stroke: "M15.5 4.5L8 12l7.5 7.5", width: 3 },
        // upload: an arrow up out of a tray
        0xF093: { stroke: "M12 15V4 M7 9l5-5l5 5 M4 15v5h16v-5", width: 2 },
        // magnifier
        0xE8B6: { stroke: "M4 10.5a6.5 6.5 0 1 0 13 0a6.5 6.5 0 1 0-13 0z M15.6 15.6L20 20", width: 2.4 },
        // transactions: a receipt
        0xE900: { stroke: "M6 3h12v18l-3-2l-3 2l-3-2l-3 2z M9 8h6 M9 12h6", width: 1.8 },
        // home
        0xE901: { stroke: "M3.5 11L12 4l8.5 7 M6 9.5V20h4.5v-5.5h3V20H18V9.5", width: 2 },
        // swap: two opposed arrows
        0xE902: { stroke: "M4 8h14 M14 4l4 4l-4 4 M20 16H6 M10 12l-4 4l4 4", width: 2 },
        // groups of people
        0xF233: { fill: "M9 8a3 3 0 1 0 6 0a3 3 0 1 0-6 0z M6.5 18c0-3 2.5-5 5.5-5s5.5 2 5.5 5v1h-11z M2.8 9.5a2.2 2.2 0 1 0 4.4 0a2.2 2.2 0 1 0-4.4 0z M16.8 9.5a2.2 2.2 0 1 0 4.4 0a2.2 2.2 0 1 0-4.4 0z M1 18c0-2.3 1.6-3.8 4-3.8c0.8 0 1.4 0.1 2 0.4c-0.9 1-1.5 2.3-1.5 3.9V19H1z M23 18c0-2.3-1.6-3.8-4-3.8c-0.8 0-1.4 0.1-2 0.4c0.9 1 1.5 2.3 1.5 3.9V19H23z" },
        // settings gear, outlined
        0xE8B8: { stroke: "M19.1 9.4 L21.8 9.8 L21.8 14.2 L19.1 14.6 L18.9 15.2 L20.4 17.4 L17.4 20.4 L15.2 18.9 L14.6 19.1 L14.2 21.8 L9.8 21.8 L9.4 19.1 L8.8 18.9 L6.6 20.4 L3.6 17.4 L5.1 15.2 L4.9 14.6 L2.2 14.2 L2.2 9.8 L4.9 9.4 L5.1 8.8 L3.6 6.6 L6.6 3.6 L8.8 5.1 L9.4 4.9 L9.8 2.2 L14.2 2.2 L14.6 4.9 L15.2 5.1 L17.4 3.6 L20.4 6.6 L18.9 8.8z M9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0z", width: 1.8 },
        // check mark
        0xF00C: { stroke: "M4.5 12.5l5 5l10-11", width: 3 },
        // brightness: a half moon
        0xE3A9: { fill: "M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5z" },
        // check mark
        0xF00C: { stroke: "M4 12.5l5 5L20 6.5", width: 3.2 },
        // small arrow up (ascending) and down (descending)
        0xE90C: { fill: "M12 3l8 10h-5v8h-6v-8H4z" },
        0xE90B: { fill: "M12 21l8-10h-5V3h-6v8H4z" },
        // star, outlined (the filled one is 0xE838); up and down arrows (coin/fiat switch)
        0xE83A: { stroke: "M12 3.5l2.6 5.5l6 0.7l-4.4 4.2l1.2 6L12 17l-5.4 2.9l1.2-6l-4.4-4.2l6-0.7z", width: 1.8 },
        0xE8D5: { stroke: "M8 20V5 M4.5 8.5L8 5l3.5 3.5 M16 4v15 M12.5 15.5L16 19l3.5-3.5", width: 2 },
        // eye (text shown) and eye struck through (text hidden)
        0xE8F4: { stroke: "M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7z M9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0z", width: 2 },
        0xE8F5: { stroke: "M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7z M9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0z M3 3l18 18", width: 2 },
        // warning triangle
        0xE002: { fill: "M12 2.5l10.5 18.5h-21z M11 9h2v6h-2z M11 16.5h2v2h-2z", oddEven: true },
        // exclamation mark in a circle, outlined
        0xE000: { stroke: "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z M12 7v6 M12 16.4v0.6", width: 2 },
        // lock
        0xE897: { stroke: "M5 11h14v10h-14z M8 11V7.5a4 4 0 0 1 8 0V11", width: 2 },
        // plus in a circle, outlined; arrow down in a circle; three dots, vertical; arrow up and out; key
        0xE148: { stroke: "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z M12 7v10 M7 12h10", width: 2 },
        0xF181: { stroke: "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z M12 6.5v10 M8 12.5l4 4l4-4", width: 2 },
        0xE5D4: { fill: "M10 5a2 2 0 1 0 4 0a2 2 0 1 0-4 0z M10 12a2 2 0 1 0 4 0a2 2 0 1 0-4 0z M10 19a2 2 0 1 0 4 0a2 2 0 1 0-4 0z" },
        0xF8CE: { stroke: "M7 17L17 7 M9 7h8v8", width: 2.5 },
        0xE73C: { stroke: "M2.5 12a4.5 4.5 0 1 0 9 0a4.5 4.5 0 1 0-9 0z M11.5 12h10 M18.5 12v4 M21.5 12v3", width: 2 },
        // question mark in a circle
        0xE887: { stroke: "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-0.7 0.4-1 0.9-1 1.7v0.5 M12 17v0.5", width: 2 },
        // fingerprint
        0xE90D: { stroke: "M5 10a7 7 0 0 1 14 0v2 M8 20c-0.7-1.7-1-3.8-1-8a5 5 0 0 1 10 0v3 M12 12c0 4 0.5 6.5 1.5 9 M10 12a2 2 0 0 1 4 0c0 3 0.3 5 1 7 M17 18c0.4 1 0.8 1.8 1.3 2.5", width: 1.6 },
        // receive screens: share (three joined dots), mail outlined, money (the amount button),
        // two opposed horizontal arrows (unit toggle)
        0xE80D: { stroke: "M6 12a2.5 2.5 0 1 0 0.01 0z M18 5a2.5 2.5 0 1 0 0.01 0z M18 19a2.5 2.5 0 1 0 0.01 0z M8.2 10.8l7.6-4.6 M8.2 13.2l7.6 4.6", width: 2 },
        0xE0E1: { stroke: "M3 6h18v12h-18z M3 6.5l9 6.5l9-6.5", width: 2 },
        0xE227: { stroke: "M16.5 7.5c-0.8-1.3-2.4-2-4.5-2c-2.6 0-4.3 1.3-4.3 3.2c0 4.3 9 2.3 9 6.6c0 1.9-1.9 3.2-4.7 3.2c-2.2 0-3.9-0.8-4.7-2.2 M12 3v2.5 M12 18.5v2.5", width: 2 },
        0xF362: { stroke: "M4 8h15 M15 4l4 4l-4 4 M20 16h-15 M9 12l-4 4l4 4", width: 2 },
        // home screens: arrow up and down, QR scanner, replay, more (vertical dots), star,
        // north-east arrow, open lock
        0xE5D8: { stroke: "M12 20V5 M5.5 11.5L12 5l6.5 6.5", width: 2.4 },
        0xE5DB: { stroke: "M12 4v15 M5.5 12.5L12 19l6.5-6.5", width: 2.4 },
        0xF206: { stroke: "M3 8V3h5 M16 3h5v5 M21 16v5h-5 M8 21H3v-5 M7 12h10", width: 2 },
        0xE042: { stroke: "M4.5 12a7.5 7.5 0 1 0 2.2-5.3 M4 3.5v4.5h4.5", width: 2.2 },
        0xE5D4: { fill: "M10 5a2 2 0 1 0 4 0a2 2 0 1 0-4 0z M10 12a2 2 0 1 0 4 0a2 2 0 1 0-4 0z M10 19a2 2 0 1 0 4 0a2 2 0 1 0-4 0z" },
        0xE838: { fill: "M12 2.5l2.9 6.1l6.6 0.8l-4.9 4.6l1.3 6.6L12 17.3l-5.9 3.3l1.3-6.6l-4.9-4.6l6.6-0.8z" },
        0xF1E1: { stroke: "M7 17L17 7 M9 7h8v8", width: 2.4 },
        // a person with a plus (add contact)
        0xE7FE: { stroke: "M5 8.5a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0-7 0z M2 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6 M19 7.5v7 M15.5 11h7", width: 2 },
        0xE898: { stroke: "M5 11h14v10h-14z M8 11V7.5a4 4 0 0 1 7.7-1.5", width: 2 },
        // the file dialog's folder and file
        0xE2C7: { stroke: "M3 6v13h18V8h-9l-2-2z", width: 2 },
        0xE873: { stroke: "M6 3h8l4 4v14H6z M14 3v4h4 M9 12h6 M9 16h6", width: 2 },
        // a folder with a plus (new folder)
        0xE2CC: { stroke: "M3 6v13h18V8h-9l-2-2z M12 10.5v6 M9 13.5h6", width: 2 }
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
