import QtQuick
import Pelko

// Look of a CVButtonWidget. Unset sizes (undefined) take the natural size.
QtObject {
    property var textStyle: CorvaneTheme.titleSmall
    property real elevation: 0
    property var height: undefined
    property var width: undefined
    property real paddingLeft: 0
    property real paddingRight: 0
    property real paddingTop: 0
    property real paddingBottom: 0
    property color color: CorvaneTheme.primary
    property var disabledColor: undefined
    property var disabledTextColor: undefined
    property real iconPadding: 0
    property real borderRadius: 0
    property real borderWidth: 0
    property color borderColor: "transparent"
}
