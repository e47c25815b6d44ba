import QtQuick
import Pelko

// Shows the toasts of ToastOverlayModel at the top centre of the window, newest below. They never
// cover a title (a page's or a card's, items marked ToastKeepOut.title), a control the user presses
// next (ToastKeepOut.next) or the field being typed in, and keep off the card of an open dialog or
// sheet where they can (ToastOverlayModel.clearTop). Where the whole column finds no such place, the
// older toasts are tucked under the newest, their titles in sight; at the bottom of the window when
// even that finds none.
Item {
    id: root
    anchors.fill: parent
    z: 1000
    // The open dialog's or sheet's card (a rect in this item's coordinates), or null.
    property var avoid: null
    readonly property real topY: 12
    readonly property real bottomY: height - 16 - ToastOverlayModel.bottomBarHeight
    property real clearY: topY
    // The older toasts tucked under the newest, each showing this much of its top.
    property bool tucked: false
    readonly property real peek: 40
    property int newest: -1

    function place() {
        let whole = 0, shown = 0, last = -1, lastHeight = 0;
        for (let i = 0; i < slots.count; ++i) {
            const slot = slots.itemAt(i);
            if (!slot || slot.kind === 3)
                continue;
            whole += (shown > 0 ? stack.spacing : 0) + slot.fullHeight;
            ++shown;
            last = i;
            lastHeight = slot.fullHeight;
        }
        newest = last;
        if (shown === 0)
            return;
        const card = avoid ? avoid : undefined;
        let y = ToastOverlayModel.clearTop(root, stack.x, stack.width, whole, topY, bottomY, card);
        let tuck = false;
        if (y < 0 && shown > 1) {
            const pile = (shown - 1) * (peek + stack.spacing) + lastHeight;
            y = ToastOverlayModel.clearTop(root, stack.x, stack.width, pile, topY, bottomY, card);
            tuck = y >= 0;
        }
        tucked = tuck;
        clearY = y >= 0 ? y : bottomY - whole;
    }
    onAvoidChanged: place()
    onWidthChanged: place()
    onHeightChanged: place()
    Connections {
        target: ToastOverlayModel
        function onCountChanged() { Qt.callLater(root.place); }
        function onBottomBarHeightChanged() { root.place(); }
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(root.place); }
    }
    // Titles move as pages come, go and scroll while a toast is up.
    Timer {
        interval: 150
        repeat: true
        running: ToastOverlayModel.count > 0
        onTriggered: root.place()
    }

    Column {
        id: stack
        objectName: "toastStack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.clearY
        spacing: 8
        onHeightChanged: root.place()
        onWidthChanged: root.place()

        Repeater {
            id: slots
            model: ToastOverlayModel
            delegate: Item {
                id: slot
                required property int index
                required property int toastId
                required property int kind
                required property string title
                required property string description
                required property bool hasDescription
                required property color titleColor
                required property bool showCopy
                required property bool showViewDetails
                required property bool showErrorIcon
                required property bool showSuccessIcon
                required property string notice
                readonly property bool isNotice: kind === 2
                readonly property real inset: CVUtil.toastInset(root.width)
                objectName: "toast_" + toastId
                // Bottom messages are drawn below, not in this column.
                visible: kind !== 3
                width: isNotice ? root.width - 32 : inset + 300
                readonly property real fullHeight: kind === 3 ? 0 : isNotice ? noticeLoader.height : card.height
                // Tucked under the next one, only its top stands in the column.
                height: root.tucked && index < root.newest ? Math.min(root.peek, fullHeight) : fullHeight

                // Slides in from above.
                transform: Translate { id: slide; y: -24 }
                opacity: 0
                Component.onCompleted: appear.start()
                ParallelAnimation {
                    id: appear
                    NumberAnimation { target: slot; property: "opacity"; to: 1; duration: 200 }
                    NumberAnimation { target: slide; property: "y"; to: 0; duration: 200; easing.type: Easing.OutCubic }
                }

                Loader {
                    id: noticeLoader
                    active: slot.isNotice
                    width: parent.width
                    sourceComponent: NoInternetNotification { width: noticeLoader.width }
                }

                Item {
                    id: card
                    objectName: "toastCard"
                    visible: !slot.isNotice
                    x: slot.inset
                    width: 300
                    height: content.item ? content.item.implicitHeight : 0
                    CVElevationShadow {
                        objectName: "toastShadow"
                        anchors.fill: parent
                        radius: 8
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: CorvaneTheme.hover
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                    Loader {
                        id: content
                        active: !slot.isNotice
                        width: parent.width
                        sourceComponent: slot.kind === 1 ? loadingToast : alertToast
                    }
                    Component {
                        id: alertToast
                        AlertSnackBarWidget {
                            width: 300
                            toastId: slot.toastId
                            title: slot.title
                            titleColor: slot.titleColor
                            description: slot.description
                            hasDescription: slot.hasDescription
                            showCopy: slot.showCopy
                            showViewDetails: slot.showViewDetails
                            showErrorIcon: slot.showErrorIcon
                            showSuccessIcon: slot.showSuccessIcon
                        }
                    }
                    Component {
                        id: loadingToast
                        LoadingSnackBarWidget { width: 300 }
                    }
                }
            }
        }
    }

    // The bottom message: one at a time, across the window's width up to 600.
    Repeater {
        model: ToastOverlayModel
        delegate: Rectangle {
            required property int toastId
            required property int kind
            required property string title
            objectName: "message_" + toastId
            visible: kind === 3
            width: Math.min(root.width - 32, 600)
            height: visible ? messageText.implicitHeight + 28 : 0
            x: (root.width - width) / 2
            // Above the phone's bottom navigation bar when one is shown.
            y: root.height - height - 16 - ToastOverlayModel.bottomBarHeight
            radius: 4
            color: "#323232"
            CVText {
                id: messageText
                objectName: "messageText"
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                text: parent.title
                style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { color: "white" })
            }
        }
    }
}
