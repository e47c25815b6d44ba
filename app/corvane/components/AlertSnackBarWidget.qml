import QtQuick
import Pelko

// The result toast: optional mark, title, description with an optional "View details" link, and
// an optional copy button.
CorvaneView {
    id: root
    modelType: "AlertSnackBarModel"
    property int toastId: 0
    property string title
    property color titleColor: CorvaneTheme.primaryText
    // What the toast is drawn on: the title's colour comes with the message and is made to read on it.
    property color surfaceColor: CorvaneTheme.hover
    property string description
    property bool hasDescription: true
    property bool showCopy: false
    property bool showViewDetails: false
    property bool showErrorIcon: false
    property bool showSuccessIcon: false
    property var copyAction: function () { return ToastOverlayModel.runCopy(root.toastId); }
    property var viewDetailsAction: function () { return ToastOverlayModel.runViewDetails(root.toastId); }
    implicitWidth: 300
    implicitHeight: row.height + 32

    Row {
        id: row
        x: 16
        y: 16
        width: root.width - 32
        spacing: 0

        Item {
            id: mark
            visible: root.showSuccessIcon || root.showErrorIcon
            width: visible ? 24 : 0
            height: 16
            CVIcon {
                objectName: "successMark"
                visible: root.showSuccessIcon
                glyph: 0xF058
                size: 16
                color: CorvaneTheme.success
            }
            Rectangle {
                objectName: "errorMark"
                visible: !root.showSuccessIcon && root.showErrorIcon
                width: 16
                height: 16
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: CorvaneTheme.error
                CVIcon { anchors.centerIn: parent; glyph: 0x21; size: 12; color: CorvaneTheme.error }
            }
        }

        Column {
            id: texts
            width: row.width - mark.width - (copy.visible ? copy.width + 4 : 0)
            spacing: 4
            CVText {
                objectName: "toastTitle"
                width: parent.width
                wrapMode: Text.Wrap
                text: root.title.length > 0 ? root.title : "Title"
                style: CorvaneTheme.override(CorvaneTheme.labelLarge, { color: CorvaneTheme.readableOn(root.titleColor, root.surfaceColor) })
            }
            CVText {
                id: desc
                objectName: "toastDescription"
                visible: root.hasDescription
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                style: CorvaneTheme.bodySmall
                linkColor: CorvaneTheme.primaryText
                text: {
                    const esc = String(root.description).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
                    return root.showViewDetails ? esc + " <a href=\"details\"><u>View details</u></a>" : esc;
                }
                onLinkActivated: function (link) {
                    if (typeof root.viewDetailsAction === "function")
                        root.viewDetailsAction();
                }
                HoverHandler {
                    cursorShape: desc.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        Item {
            width: copy.visible ? 4 : 0
            height: 1
        }
        CorvaneIconButton {
            id: copy
            objectName: "copyButton"
            visible: root.showCopy
            anchors.verticalCenter: parent.verticalCenter
            buttonSize: 30
            borderRadius: 100
            glyph: 0xF0C5
            iconSize: 14
            iconColor: CorvaneTheme.primaryText
            action: root.copyAction
        }
    }
}
