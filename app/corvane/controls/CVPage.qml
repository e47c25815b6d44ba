import QtQuick
import Pelko

// Base of every page: the route's name and decoded parameters, the page background, and a tap
// anywhere that takes the keyboard focus away from text fields.
CorvaneView {
    id: page
    isPage: true
    property string routeName
    property var routeParams: ({})
    property QtObject parameters: null
    property color backgroundColor: CorvaneTheme.primaryBackground
    // Whether the user sees this page: false under another page and while it leaves (the router
    // sets it). A page asks nothing of the network on a timer or a change while it is false.
    property bool onScreen: true
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: page.backgroundColor
        z: -1
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    TapHandler {
        onTapped: page.unfocus()
    }
}
