import QtQuick
import Pelko

// A contact's address row on phones, always with a full-width line under it.
CorvaneView {
    id: root
    modelType: "AddressItemModel"
    // The address (a handle) and the internal id of the contact that holds it.
    property var address
    property string contactId
    readonly property AddressItemModel row: model
    implicitWidth: 390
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
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: CorvaneTheme.lineColor
    }
}
