import QtQuick
import Pelko

// Text drawn in one of the theme's styles.
Text {
    property var style: CorvaneTheme.bodyMedium
    font: style.font
    color: style.color
    lineHeightMode: Text.ProportionalHeight
    lineHeight: style.lineHeight > 0 ? style.lineHeight : 1.0
    textFormat: Text.PlainText
}
