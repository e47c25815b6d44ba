import QtQuick
import Pelko

// A hub section: its word as a grey heading above its entries, then a divider.
Column {
    id: root
    property string heading
    default property alias entries: body.data
    width: parent ? parent.width : 0
    height: visible ? implicitHeight : 0
    CVText {
        objectName: root.objectName + "Heading"
        height: 32
        verticalAlignment: Text.AlignBottom
        text: root.heading
        style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText, fontWeight: 600 })
    }
    Column {
        id: body
        width: root.width
    }
    Item {
        width: root.width
        height: 17
        Rectangle { y: 8; width: parent.width; height: 1; color: CorvaneTheme.lineColor }
    }
}
