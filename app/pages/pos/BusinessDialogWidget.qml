import QtQuick
import Pelko

// The logo sheet: a picture, its title and line, "Upload logo" (through the picture source sheet)
// and "Later". The picked logo lives only as long as the sheet.
CorvaneView {
    id: root
    objectName: "businessDialog"
    modelType: "BusinessDialogModel"
    readonly property BusinessDialogModel sheet: model
    readonly property bool hasLogo: sheet ? sheet.hasLogo : false
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    width: windowWidth
    height: column.implicitHeight + 40
    implicitWidth: width
    implicitHeight: height
    onFirstFrame: sheet.refresh()

    // Only the two top corners are rounded: the rounded rectangle runs on below the clip.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: CorvaneTheme.primaryBackground
        }
    }
    TapHandler { onTapped: root.unfocus() }

    Column {
        id: column
        y: 16
        width: parent.width
        spacing: 16

        Row {
            width: parent.width
            height: 40
            Item {
                width: parent.width / 3
                height: 40
                CorvaneIconButton {
                    objectName: "businessDialogBack"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xF053
                    iconSize: 20
                    action: function () { root.sheet.back(); }
                }
            }
            Item {
                width: parent.width / 3
                height: 40
                CVText {
                    objectName: "businessDialogTitle"
                    anchors.centerIn: parent
                    text: "Logo"
                    style: CorvaneTheme.titleSmall
                }
            }
            Item {
                width: parent.width / 3
                height: 40
                CorvaneIconButton {
                    objectName: "businessDialogClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xF00D
                    iconSize: 20
                    action: function () { CVRouter.closeFor(root); }
                }
            }
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 155
            height: 155
            Image {
                objectName: "businessDialogPlaceholder"
                anchors.fill: parent
                visible: !root.hasLogo || picked.status === Image.Error
                sourceSize: Qt.size(310, 310)
                source: "qrc:/Pelko/assets/images/export_logo.png"
            }
            Image {
                id: picked
                objectName: "businessDialogLogo"
                anchors.fill: parent
                visible: root.hasLogo && status === Image.Ready
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(310, 310)
                source: root.sheet ? root.sheet.logoSource : ""
            }
            RoundedCorners {
                anchors.fill: parent
                visible: picked.visible
                radius: 8
                color: CorvaneTheme.primaryBackground
            }
        }
        CVText {
            objectName: "businessDialogHeadline"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.hasLogo ? "Your logo" : "Start by uploading a logo"
            style: CorvaneTheme.titleMedium
        }
        CVText {
            objectName: "businessDialogLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 32)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.hasLogo ? "This will help people recognise your brand" : "Don’t worry, you will be able to change it later"
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        Row {
            id: buttons
            x: 16
            width: parent.width - 32
            spacing: 12
            readonly property real buttonWidth: Math.min(220, (width - spacing) / 2)
            leftPadding: (width - 2 * buttonWidth - spacing) / 2
            CVButtonWidget {
                objectName: "businessDialogUpload"
                text: "Upload logo"
                iconGlyph: 0xF093
                options: CVButtonOptions {
                    width: buttons.buttonWidth; height: 48; borderRadius: 12; iconPadding: 8
                    color: CorvaneTheme.primary
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { return root.sheet.uploadLogo(); }
            }
            CVButtonWidget {
                objectName: "businessDialogLater"
                text: "Later"
                options: CVButtonOptions {
                    width: buttons.buttonWidth; height: 48; borderRadius: 12
                    color: CorvaneTheme.secondaryBackground
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primaryText })
                }
                action: function () { root.sheet.later(); }
            }
        }
    }
}
