import QtQuick
import QtQuick.Shapes

// Rounds the corners of whatever lies below it by covering them in the colour around it (the
// software renderer has no masks).
Shape {
    id: root
    property real radius: 8
    property color color: "white"
    ShapePath {
        fillColor: root.color
        strokeColor: "transparent"
        fillRule: ShapePath.OddEvenFill
        // The outer square, then the rounded inner one.
        startX: 0; startY: 0
        PathLine { x: root.width; y: 0 }
        PathLine { x: root.width; y: root.height }
        PathLine { x: 0; y: root.height }
        PathLine { x: 0; y: 0 }
        PathMove { x: root.radius; y: 0 }
        PathLine { x: root.width - root.radius; y: 0 }
        PathArc { x: root.width; y: root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.width; y: root.height - root.radius }
        PathArc { x: root.width - root.radius; y: root.height; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.radius; y: root.height }
        PathArc { x: 0; y: root.height - root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: 0; y: root.radius }
        PathArc { x: root.radius; y: 0; radiusX: root.radius; radiusY: root.radius }
    }
}
