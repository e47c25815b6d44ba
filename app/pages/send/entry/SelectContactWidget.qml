import QtQuick
import Pelko

// The contact picker: header with a close icon, the search field and the listed contacts. A row
// with several usable addresses unfolds them under it. It reports the choice and the close icon;
// closing is the opener's work. `contacts` is the handle of the offered contacts, `chain` a chain
// handle. C++ openers give the model their parameters and callbacks (SelectContactModel::setContacts
// ... setOnClose); QML openers set the properties and the two actions.
CorvaneView {
    id: root
    modelType: "SelectContactModel"
    property var contacts
    property var chain
    // Openers pass "Select contact" and "Search contact"; those are what shows.
    property string title
    property string searchHint
    property var selectAction: function (contact, address) {}
    property var closeAction: function () {}
    readonly property SelectContactModel picker: model
    implicitWidth: 390
    implicitHeight: 600

    // What a QML opener sets; a C++ opener that hands its model down sets them on the model.
    function pushParameters() {
        if (!picker)
            return;
        if (contacts !== undefined)
            picker.setContactsHandle(contacts);
        if (chain !== undefined)
            picker.setChainHandle(chain);
    }
    onPickerChanged: pushParameters()
    onContactsChanged: pushParameters()
    onChainChanged: pushParameters()
    onFirstFrame: if (picker) picker.rebuild()
    Connections {
        target: root.picker
        function onContactSelected(contact, address) { root.selectAction(contact, address); }
        function onCloseRequested() { root.closeAction(); }
    }

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
    }

    Column {
        id: top
        width: parent.width
        topPadding: 16
        WrapWithModel {
            width: parent.width
            model: root.picker ? root.picker.topBarModel : null
            TopBarWidget {
                objectName: "contactPickerHeader"
                title: "Select contact"
                leftAction: function () {}
                rightIcon: 0xF00D
                rightIconColor: CorvaneTheme.primaryText
                rightAction: function () { return root.picker.close(); }
            }
        }
        Item {
            width: parent.width
            height: search.height + 16
            WrapWithModel {
                id: search
                x: 16
                width: parent.width - 32
                model: root.picker ? root.picker.searchBarModel : null
                updateOnChange: true
                SearchBarWidget { objectName: "contactSearch"; hint: "Search contact" }
            }
        }
        Rectangle { width: parent.width; height: 1; color: CorvaneTheme.lineColor }
    }

    ListView {
        id: list
        objectName: "contactList"
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.picker ? root.picker.rows : []
        delegate: Column {
            id: row
            required property int index
            required property var modelData
            objectName: "contactRow" + index
            width: ListView.view.width

            Item {
                width: parent.width
                height: 64
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    UserCircleWidget {
                        size: 40
                        contact: row.modelData.contact
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    CVText {
                        objectName: "contactAlias"
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.width - 32 - 52 - (row.modelData.count > 1 ? 96 : 0)
                        elide: Text.ElideRight
                        text: row.modelData.alias
                        style: CorvaneTheme.titleSmall
                    }
                }
                Row {
                    visible: row.modelData.count > 1
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(28, badge.implicitWidth + 12)
                        height: 28
                        radius: 14
                        color: CorvaneTheme.secondaryBackground
                        CVText {
                            id: badge
                            objectName: "addressCount"
                            anchors.centerIn: parent
                            text: "+" + row.modelData.count
                            style: CorvaneTheme.labelMedium
                        }
                    }
                    CorvaneIconButton {
                        objectName: "expandButton"
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xF078
                        iconSize: 14
                        buttonSize: 32
                        rotation: row.modelData.expanded ? 180 : 0
                        action: function () { root.picker.toggleExpanded(row.index); }
                    }
                }
                // A one-address row is itself the choice.
                TapHandler {
                    enabled: row.modelData.count < 2
                    onTapped: root.picker.select(row.index, -1)
                }
            }
            Repeater {
                model: row.modelData.expanded ? row.modelData.addresses : []
                Item {
                    id: address
                    required property int index
                    required property string modelData
                    objectName: "contactAddress" + index
                    width: row.width
                    height: lines.implicitHeight + 16
                    Column {
                        id: lines
                        x: 68
                        y: 8
                        width: parent.width - 84
                        spacing: 2
                        CVText {
                            objectName: "addressText"
                            width: parent.width
                            elide: Text.ElideMiddle
                            text: address.modelData
                            style: CorvaneTheme.bodyMedium
                        }
                        CVText {
                            text: "Address #" + (address.index + 1)
                            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                        }
                    }
                    TapHandler { onTapped: root.picker.select(row.index, address.index) }
                }
            }
            Rectangle { width: parent.width; height: 1; color: CorvaneTheme.lineColor }
        }
    }
}
