import QtQuick
import Pelko

// A create / import / keystore / other-wallets entry of the desktop wallets dialog, as a welcome
// card or a full-width list row. Hovered: filled with the accent and drawn in white.
Item {
    id: root
    property string title
    property string subtitle
    property bool highlighted: false
    // false: no action and no highlight; the texts stay in the secondary colour.
    property bool inert: false
    // 0: a glyph; 1: the key picture; 2: the other wallets' logo.
    property int leadingKind: 0
    property int glyph: 0
    property string logoName
    property url logoSource
    signal entered()
    signal exited()
    signal clicked()
    implicitHeight: 90

    readonly property color contentColor: highlighted ? "white" : CorvaneTheme.primary

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.highlighted ? "#F75565" : CorvaneTheme.secondaryBackground
        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 20
        width: parent.width - 40
        spacing: 16
        Item {
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            CVIcon {
                visible: root.leadingKind === 0
                anchors.centerIn: parent
                glyph: root.glyph
                size: 40
                color: root.contentColor
                Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            }
            KeyImage {
                objectName: root.objectName + "Key"
                visible: root.leadingKind === 1
                anchors.centerIn: parent
                size: 40
                name: root.highlighted ? "whiteKey.png" : "pinkKey.png"
            }
            OtherWalletLogo {
                objectName: "otherWalletsLogo"
                visible: root.leadingKind === 2
                anchors.centerIn: parent
                size: 40
                name: root.logoName
                source: root.logoSource
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 56
            spacing: 4
            CVText {
                objectName: root.objectName + "Title"
                width: parent.width
                elide: Text.ElideRight
                text: root.title
                style: CorvaneTheme.override(CorvaneTheme.titleMedium, {
                    color: root.inert ? CorvaneTheme.secondaryText : root.highlighted ? "white" : CorvaneTheme.primaryText })
            }
            CVText {
                objectName: root.objectName + "Subtitle"
                width: parent.width
                elide: Text.ElideRight
                text: root.subtitle
                style: CorvaneTheme.override(CorvaneTheme.bodySmall, {
                    color: root.highlighted && !root.inert ? "white" : CorvaneTheme.secondaryText })
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.inert ? Qt.ArrowCursor : Qt.PointingHandCursor
        onEntered: root.entered()
        onExited: root.exited()
        onClicked: if (!root.inert) root.clicked()
    }
}
