import QtQuick
import Pelko

// Advice on keeping a secret phrase; its close button closes the sheet.
CorvaneView {
    id: root
    objectName: "mnemonicLearnMore"
    modelType: "MnemonicLearnMoreModel"
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    width: Window.width > 0 ? Window.width : 400
    height: windowHeight * 0.6
    implicitWidth: width
    implicitHeight: height

    component Advice: Row {
        property int glyph
        property string text
        width: parent.width
        spacing: 12
        CVIcon { glyph: parent.glyph; size: 20; color: CorvaneTheme.secondaryText }
        CVText { width: parent.width - 32; wrapMode: Text.Wrap; text: parent.text; style: CorvaneTheme.bodyMedium }
    }

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }
    Item {
        objectName: "learnMoreClose"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        width: 40
        height: 40
        CVIcon { anchors.centerIn: parent; glyph: 0xF00D; size: 20; color: CorvaneTheme.primaryText }
        TapHandler { onTapped: CVRouter.closeFor(root) }
    }
    // The card spans the screen; its advice reads in a column at most 500 wide.
    Flickable {
        width: Math.min(500, parent.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 48
        anchors.bottomMargin: 24
        contentHeight: col.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: col
            width: parent.width
            spacing: 16
            PhraseCapsulePicture {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 168
            }
            CVText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Never share your Secret Phrase"
                style: CorvaneTheme.titleLarge
            }
            Advice { glyph: 0xF05A; text: "PELKO will never ask for your recovery phrase." }
            Advice { glyph: 0xE897; text: "Keep your mnemonic recovery phrase stored in a safe place and never share it with anyone." }
            Advice { glyph: 0xE887; text: "Scammers can be sophisticated -- learn more about protecting yourself." }
        }
    }
}
