import QtQuick
import Pelko

// A contact's round avatar: the photo, or the initials on a pastel fill picked after the first
// frame. `contact` is {alias, photoUrl}.
CorvaneView {
    id: root
    modelType: "UserCircleModel"
    property real size: 48
    property var contact: ({})
    property bool isSelected: false
    readonly property UserCircleModel circle: model
    implicitWidth: size
    implicitHeight: size

    onFirstFrame: circle.pickBackground()

    Rectangle {
        id: disc
        objectName: "userCircle"
        anchors.fill: parent
        radius: width / 2
        color: root.circle ? root.circle.backgroundColor : "transparent"

        // The photo, loaded only from an http(s) address and drawn clipped to the circle; one
        // that cannot be loaded leaves the fill.
        Image {
            id: photo
            visible: false
            source: root.circle ? root.circle.photoSource(root.contact) : ""
            asynchronous: true
            sourceSize: Qt.size(root.size * 2, root.size * 2)
            onStatusChanged: photoCanvas.requestPaint()
        }
        Canvas {
            id: photoCanvas
            objectName: "userPhoto"
            anchors.fill: parent
            visible: photo.status === Image.Ready
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                if (photo.status !== Image.Ready || photo.implicitWidth <= 0 || photo.implicitHeight <= 0)
                    return;
                const k = Math.max(width / photo.implicitWidth, height / photo.implicitHeight);
                const w = photo.implicitWidth * k;
                const h = photo.implicitHeight * k;
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI);
                ctx.clip();
                ctx.drawImage(photo, (width - w) / 2, (height - h) / 2, w, h);
            }
        }
        CVText {
            objectName: "userInitials"
            anchors.centerIn: parent
            visible: root.circle ? root.circle.showsInitials(root.contact) : false
            text: root.circle ? root.circle.initials(root.contact) : ""
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, {
                color: CorvaneTheme.secondaryText, fontSize: root.circle ? root.circle.fontSize(root.size) : 9 })
        }
    }
    Rectangle {
        objectName: "userOutline"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: root.isSelected ? CorvaneTheme.primary : "transparent"
    }
}
