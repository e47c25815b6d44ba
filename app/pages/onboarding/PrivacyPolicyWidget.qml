import QtQuick
import Pelko

// The privacy policy; in its accepting form with Accept and Reject. A sheet resting on the
// window's bottom edge, or a dialog card that keeps clear of every edge.
CorvaneView {
    id: root
    objectName: "privacyPolicy"
    modelType: "PrivacyPolicyModel"
    property bool readOnly: false
    property bool asSheet: true
    readonly property PrivacyPolicyModel pp: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 400
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    readonly property real inner: CVUtil.isWide(windowWidth) ? 24 : 16
    // A dialog's distance from the window's edges, at the least.
    readonly property real margin: 24
    width: asSheet ? windowWidth : Math.min(500, windowWidth - 2 * margin)
    height: asSheet ? windowHeight * 0.9 : Math.min(windowHeight * 0.9, windowHeight - 2 * margin)
    // The panel: at most 500 wide, centred across the width.
    readonly property real panelWidth: Math.min(500, width)
    readonly property real panelX: (width - panelWidth) / 2
    implicitWidth: width
    implicitHeight: height

    Rectangle {
        objectName: "privacyPanel"
        x: root.panelX
        width: root.panelWidth
        height: root.height
        color: CorvaneTheme.primaryBackground
        radius: 12
        // A sheet's foot rests on the window's edge: square corners there.
        Rectangle { visible: root.asSheet; anchors.bottom: parent.bottom; width: parent.width; height: 12; color: parent.color }
    }

    Item {
        id: head
        x: root.panelX + root.inner
        y: root.inner
        width: root.panelWidth - 2 * root.inner
        height: 40
        CVText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Privacy Policy"
            style: CorvaneTheme.titleMedium
        }
        Item {
            objectName: "privacyClose"
            anchors.right: parent.right
            width: 40
            height: 40
            CVIcon { anchors.centerIn: parent; glyph: 0xF00D; size: 20; color: CorvaneTheme.primaryText }
            TapHandler { onTapped: CVRouter.closeFor(root) }
        }
    }

    Flickable {
        id: scroller
        x: root.panelX + root.inner
        anchors.top: head.bottom
        anchors.topMargin: 20
        anchors.bottom: buttons.top
        anchors.bottomMargin: 20
        width: root.panelWidth - 2 * root.inner
        contentHeight: doc.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: doc
            width: parent.width
            spacing: 8
            CVText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Privacy Policy for Pelko DEX Wallet"
                style: CorvaneTheme.titleLarge
            }
            CVText {
                text: "Last Updated: June 14th 2024"
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            Repeater {
                model: root.pp ? root.pp.sections : []
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: doc.width
                    spacing: 8
                    Item { width: 1; height: 24 }
                    CVText { width: parent.width; wrapMode: Text.Wrap; text: modelData.heading; style: CorvaneTheme.titleMedium }
                    TextEdit {
                        width: parent.width
                        wrapMode: Text.Wrap
                        readOnly: true
                        selectByMouse: index === 10
                        text: modelData.body
                        font: CorvaneTheme.bodyMedium.font
                        color: CorvaneTheme.bodyMedium.color
                        selectionColor: CorvaneTheme.primary
                    }
                }
            }
        }
    }

    Column {
        id: buttons
        x: root.panelX + root.inner
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.readOnly ? 0 : root.inner
        width: root.panelWidth - 2 * root.inner
        spacing: 8
        visible: !root.readOnly
        height: visible ? implicitHeight : 0
        CVButtonWidget {
            id: acceptButton
            objectName: "acceptButton"
            width: parent.width
            text: "Accept"
            action: function () { root.pp.accept(root); }
            showLoadingIndicator: false
            options: CVButtonOptions {
                height: 48; width: acceptButton.width; borderRadius: 24
                color: CorvaneTheme.primary
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
        CVButtonWidget {
            id: rejectButton
            objectName: "rejectButton"
            width: parent.width
            text: "Reject"
            action: function () { root.pp.reject(root); }
            showLoadingIndicator: false
            options: CVButtonOptions {
                height: 48; width: rejectButton.width; borderRadius: 24
                color: CorvaneTheme.secondaryBackground
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
            }
        }
    }
}
