import QtQuick
import Pelko

// One contact of the address book: avatar and alias on the left, the logos of its shown addresses
// on the right (overlapping, at most four places, the last a "+N" badge when there are more).
CorvaneView {
    id: root
    modelType: "ContactItemModel"
    property var contact
    property bool isLast: false
    // The page's revision: texts follow every rebuild of the page.
    property int pageRevision: 0
    readonly property ContactItemModel item: model
    readonly property int rev: (item ? item.revision : 0) + pageRevision
    readonly property var logos: item ? (rev, item.logos(contact)) : []
    signal tapped()
    implicitWidth: 390
    implicitHeight: 56

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        UserCircleWidget {
            anchors.verticalCenter: parent.verticalCenter
            size: 28
            contact: root.item ? (root.rev, root.item.avatar(root.contact)) : ({})
        }
        CVText {
            objectName: "contactAlias"
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - 32 - 28 - 12 - logoRow.width - 12
            elide: Text.ElideRight
            text: root.item ? (root.rev, root.item.aliasText(root.contact)) : ""
            style: CorvaneTheme.override(CorvaneTheme.bodyLarge, { fontSize: 15, fontWeight: 500 })
        }
    }
    Item {
        id: logoRow
        objectName: "contactLogos"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: root.logos.length > 0 ? 21 + 10 * (root.logos.length - 1) : 0
        height: 21
        Repeater {
            model: root.logos
            delegate: Item {
                required property var modelData
                required property int index
                x: 10 * index
                width: 21
                height: 21
                HistoryChainLogo {
                    objectName: "contactLogo"
                    anchors.fill: parent
                    visible: modelData.badge === ""
                    chain: modelData.chain
                }
                Rectangle {
                    objectName: "contactBadge"
                    anchors.fill: parent
                    visible: modelData.badge !== ""
                    radius: width / 2
                    color: CorvaneTheme.secondaryBackground
                    CVText {
                        objectName: "contactBadgeText"
                        anchors.centerIn: parent
                        text: modelData.badge
                        style: CorvaneTheme.override(CorvaneTheme.labelSmall, { fontSize: 9, fontWeight: 600 })
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "contactDivider"
        visible: !root.isLast
        anchors.bottom: parent.bottom
        x: 16
        width: root.width - 32
        height: 1
        color: CorvaneTheme.lineColor
    }
    TapHandler { onTapped: root.tapped() }
}
