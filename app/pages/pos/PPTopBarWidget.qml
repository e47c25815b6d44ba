import QtQuick
import Pelko

// The point-of-sale top bar of the desktop page: logo and name, the three section buttons with
// "Settings" selected (none does anything), and the avatar.
CorvaneView {
    id: root
    modelType: "PPTopBarModel"
    readonly property PPTopBarModel bar: model
    implicitWidth: 900
    implicitHeight: 72

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: CorvaneTheme.secondaryBackgroundPay
    }
    // Narrower than its content (the desktop page in a phone-sized window), the bar scrolls
    // sideways instead of drawing its parts over each other.
    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: Math.max(width, 560)
        contentHeight: height
        clip: contentWidth > width
        interactive: contentWidth > width
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick

        Item {
            width: scroller.contentWidth
            height: root.height

            Row {
                id: brand
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Image {
                    width: 30
                    height: 30
                    sourceSize: Qt.size(60, 60)
                    source: "qrc:/Pelko/assets/images/logo.svg"
                }
                CVText {
                    objectName: "posBarName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Pelko Pay"
                    style: CorvaneTheme.bodyMedium
                }
            }
            // Each button centred in a third of the room between the name and the avatar.
            Row {
                id: buttons
                anchors.left: brand.right
                anchors.right: avatar.left
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: root.bar ? root.bar.labels : []
                    delegate: Item {
                        id: slot
                        required property int index
                        required property string modelData
                        width: buttons.width / 3
                        height: 30
                        WrapWithModel {
                            anchors.centerIn: parent
                            width: button.implicitWidth
                            height: 30
                            model: root.bar ? root.bar.buttonModel(slot.index) : null
                            PPTopBarButtonWidget {
                                id: button
                                objectName: "posBarButton" + slot.modelData
                                label: slot.modelData
                                isSelected: root.bar ? root.bar.isSelected(slot.index) : false
                                tapAction: function () { return root.bar.tapButton(slot.index); }
                            }
                        }
                    }
                }
            }
            Rectangle {
                id: avatar
                objectName: "posBarAvatar"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 20
                color: CorvaneTheme.lineColor
                Image {
                    anchors.fill: parent
                    sourceSize: Qt.size(80, 80)
                    source: "qrc:/Pelko/assets/images/avatar_placeholder.png"
                }
            }
        }
    }
}
