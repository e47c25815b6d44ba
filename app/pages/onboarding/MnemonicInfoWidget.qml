import QtQuick
import Pelko

// The phrase-safety notice: three rules, acknowledged only after the 10-second count-down.
CorvaneView {
    id: root
    objectName: "mnemonicInfo"
    modelType: "MnemonicInfoModel"
    // The host's continue callback; by default it closes the sheet the notice is shown in.
    property var onContinue: function () { CVRouter.closeFor(root); }
    readonly property MnemonicInfoModel info: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 400
    width: windowWidth
    height: Math.min(content.implicitHeight + 32, (Window.height > 0 ? Window.height : 800) * 0.9)
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: info.startCountdown()

    component Rule: Rectangle {
        id: rule
        property string text
        property bool done: false
        width: parent.width
        height: Math.max(56, ruleText.implicitHeight + 24)
        radius: 12
        color: CorvaneTheme.secondaryBackground
        CVIcon {
            id: mark
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            glyph: 0xF058
            size: 24
            color: rule.done ? CorvaneTheme.success : CorvaneTheme.lineColor
        }
        CVText {
            id: ruleText
            anchors.left: mark.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: rule.text
            style: CorvaneTheme.bodyMedium
        }
    }

    // The card: at most 500 wide, centred in the sheet.
    Rectangle {
        id: card
        width: Math.min(500, root.width)
        height: root.height
        anchors.horizontalCenter: parent.horizontalCenter
        color: CorvaneTheme.primaryBackground
        radius: 16
        // square bottom corners
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    Flickable {
        anchors.fill: card
        anchors.margins: 16
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            width: parent.width
            // The picture 24 below the card's top.
            topPadding: 8
            spacing: 12
            PhraseShieldPicture {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 102
                height: 134
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 22
                radius: 11
                color: "black"
                // Keeps the badge's edge visible on the dark theme's near-black card.
                border.width: CorvaneTheme.dark ? 1 : 0
                border.color: CorvaneTheme.lineColor
                CVText {
                    anchors.centerIn: parent
                    text: "PELKO"
                    style: CorvaneTheme.override(CorvaneTheme.labelSmall, { color: "white", fontWeight: 700 })
                }
            }
            Rule { done: root.info ? root.info.countdownDone : false; text: "PELKO Wallet does not store a copy of your secret phrase." }
            Rule { done: root.info ? root.info.countdownDone : false; text: "It is strongly advised NOT to store this in plain text in digital format. For example, avoid screenshots, text files, or emails sent to your own address." }
            Rule { done: root.info ? root.info.countdownDone : false; text: "Write down your secret phrase and store it in a secure, offline location." }
            CVButtonWidget {
                id: continueButton
                objectName: "mnemonicInfoContinue"
                width: parent.width
                text: root.info ? root.info.buttonCaption : ""
                action: root.info && root.info.countdownDone ? function () { return root.onContinue(); } : undefined
                options: CVButtonOptions {
                    height: 48; width: continueButton.width; borderRadius: 24
                    color: CorvaneTheme.primary
                    disabledColor: CorvaneTheme.secondaryBackground
                    disabledTextColor: CorvaneTheme.secondaryText
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
            }
        }
    }
}
