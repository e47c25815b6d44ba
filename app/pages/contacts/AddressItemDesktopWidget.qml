import QtQuick
import Pelko

// A contact's address row on desktop, with a line inset 16 on both sides under every row but
// the last.
CorvaneView {
    id: root
    modelType: "AddressItemDesktopModel"
    property var address
    property string contactId
    property bool isLast: false
    readonly property AddressItemDesktopModel row: model
    implicitWidth: 600
    implicitHeight: content.implicitHeight + 1
    onRowChanged: pushParameters()
    onAddressChanged: pushParameters()
    onContactIdChanged: pushParameters()
    Component.onCompleted: pushParameters()
    function pushParameters() {
        if (!row)
            return;
        row.address = root.address;
        row.contactId = root.contactId;
    }

    AddressRowContent {
        id: content
        width: parent.width
        height: implicitHeight
        row: root.row
    }
    Rectangle {
        objectName: "addressDivider"
        visible: !root.isLast
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 32
        height: 1
        color: CorvaneTheme.lineColor
    }
}
