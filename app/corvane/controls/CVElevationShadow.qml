import QtQuick

// The soft shadow of a raised card, as Material draws elevation 5: a key light from above and an
// ambient light around, each a blurred copy of the card's outline. Place it under the card with
// the card's size and radius; it draws outside its own box (by `reach`), never inside the card.
Item {
    id: root
    property real radius: 8
    readonly property int reach: 16

    Canvas {
        id: canvas
        x: -root.reach
        y: -root.reach
        width: root.width + 2 * root.reach
        height: root.height + 2 * root.reach
        renderStrategy: Canvas.Threaded
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.clearRect(0, 0, width, height);
            // The outline is drawn far off the canvas; only its shadow lands on it.
            const away = 4000;
            function layer(dy, blur, spread, alpha) {
                ctx.save();
                ctx.shadowColor = Qt.rgba(0, 0, 0, alpha);
                ctx.shadowBlur = blur;
                ctx.shadowOffsetX = away;
                ctx.shadowOffsetY = dy;
                ctx.fillStyle = "black";
                const r = Math.max(0, root.radius + spread);
                ctx.beginPath();
                ctx.roundedRect(root.reach - spread - away, root.reach - spread,
                                root.width + 2 * spread, root.height + 2 * spread, r, r);
                ctx.fill();
                ctx.restore();
            }
            layer(3, 5, -1, 0.20);
            layer(5, 8, 0, 0.14);
            layer(1, 14, 0, 0.12);
        }
    }
}
