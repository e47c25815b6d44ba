import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The application's file dialog (its model: FileDialogModel): the folder, its folders and files,
// the filters, the name field and the buttons, sized to the window so a phone-wide one keeps every
// control usable. Escape leaves it.
Popup {
    id: panel
    objectName: "fileDialog"
    property QtObject host
    property Item windowContent
    parent: windowContent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? Math.min(560, parent.width - 24) : 560
    height: parent ? Math.min(560, parent.height - 48) : 560
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 16
    background: Rectangle {
        radius: 16
        color: CorvaneTheme.primaryBackground
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }

    // The name field has the keys, also when the press that opened the dialog ends after it
    // opened; a save offers its name with the part before the extension selected, ready to be
    // typed over.
    onOpened: Qt.callLater(function () {
        nameField.forceActiveFocus();
        const dot = nameField.text.lastIndexOf(".");
        nameField.select(0, dot > 0 ? dot : nameField.text.length);
    })
    onClosed: if (host) host.cancel()
    Connections {
        target: panel.host
        function onFinished() { panel.close(); }
    }

    contentItem: Item {
        CVText {
            id: title
            objectName: "fileDialogTitle"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            text: panel.host ? panel.host.title : ""
            style: CorvaneTheme.titleMedium
            elide: Text.ElideRight
        }

        Item {
            id: folderRow
            anchors { left: parent.left; right: parent.right; top: title.bottom; topMargin: 12 }
            height: 36
            Rectangle {
                id: upButton
                objectName: "fileDialogUp"
                width: 36; height: 36; radius: 8
                color: upTap.pressed || upHover.hovered ? CorvaneTheme.hover : CorvaneTheme.secondaryBackground
                opacity: panel.host && panel.host.canGoUp ? 1 : 0.4
                CVIcon { anchors.centerIn: parent; glyph: 0xE5D8; size: 18; color: CorvaneTheme.primaryText }
                HoverHandler { id: upHover }
                TapHandler { id: upTap; onTapped: if (panel.host) panel.host.goUp() }
            }
            CVText {
                objectName: "fileDialogFolder"
                anchors { left: upButton.right; leftMargin: 10; right: parent.right; verticalCenter: parent.verticalCenter }
                text: panel.host ? panel.host.folder : ""
                style: CorvaneTheme.bodySmall
                color: CorvaneTheme.secondaryText
                elide: Text.ElideLeft
            }
        }

        Flow {
            id: filters
            anchors { left: parent.left; right: parent.right; top: folderRow.bottom; topMargin: visible ? 10 : 0 }
            height: visible ? implicitHeight : 0
            visible: panel.host ? panel.host.filterLabels.length > 1 : false
            spacing: 8
            Repeater {
                model: panel.host ? panel.host.filterLabels : []
                delegate: Rectangle {
                    required property int index
                    required property string modelData
                    readonly property bool chosen: panel.host && panel.host.filterIndex === index
                    objectName: "fileDialogFilter_" + index
                    width: label.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: chosen ? CorvaneTheme.primary : CorvaneTheme.secondaryBackground
                    CVText {
                        id: label
                        anchors.centerIn: parent
                        text: modelData
                        style: CorvaneTheme.labelMedium
                        color: parent.chosen ? "white" : CorvaneTheme.primaryText
                    }
                    TapHandler { onTapped: if (panel.host) panel.host.filterIndex = index }
                }
            }
        }

        Rectangle {
            id: listFrame
            anchors { left: parent.left; right: parent.right; top: filters.bottom; topMargin: 10; bottom: nameLabel.top; bottomMargin: 12 }
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: CorvaneTheme.lineColor
            clip: true
            ListView {
                id: list
                objectName: "fileDialogList"
                anchors.fill: parent
                anchors.margins: 1
                model: panel.host ? panel.host.entries : []
                boundsBehavior: Flickable.StopAtBounds
                delegate: Rectangle {
                    required property int index
                    required property var modelData
                    objectName: "fileEntry_" + modelData.name
                    width: ListView.view.width
                    height: 52
                    color: rowTap.pressed || rowHover.hovered ? CorvaneTheme.hover : "transparent"
                    CVIcon {
                        id: kind
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        glyph: modelData.folder ? 0xE2C7 : 0xE873
                        size: 20
                        color: modelData.folder ? CorvaneTheme.primary : CorvaneTheme.secondaryText
                    }
                    Column {
                        anchors { left: kind.right; leftMargin: 12; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                        spacing: 2
                        CVText {
                            width: parent.width
                            text: modelData.name
                            style: CorvaneTheme.bodyMedium
                            elide: Text.ElideMiddle
                        }
                        CVText {
                            width: parent.width
                            text: modelData.detail
                            style: CorvaneTheme.bodySmall
                            color: CorvaneTheme.secondaryText
                            elide: Text.ElideRight
                        }
                    }
                    HoverHandler { id: rowHover }
                    TapHandler { id: rowTap; onTapped: if (panel.host) panel.host.choose(index) }
                }
            }
            CVText {
                anchors.centerIn: parent
                visible: list.count === 0
                text: "This folder is empty."
                style: CorvaneTheme.bodySmall
                color: CorvaneTheme.secondaryText
            }
        }

        CVText {
            id: nameLabel
            anchors { left: parent.left; bottom: nameBox.top; bottomMargin: 6 }
            text: "File name"
            style: CorvaneTheme.labelMedium
            color: CorvaneTheme.secondaryText
        }
        Rectangle {
            id: nameBox
            anchors { left: parent.left; right: parent.right; bottom: messageLine.top; bottomMargin: messageLine.visible ? 6 : 0 }
            height: 44
            radius: 8
            color: CorvaneTheme.secondaryBackground
            border.width: nameField.activeFocus ? 1 : 0
            border.color: CorvaneTheme.primary
            TextField {
                id: nameField
                objectName: "fileDialogName"
                focus: true
                anchors.fill: parent
                leftPadding: 12
                rightPadding: 12
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                font: CorvaneTheme.bodyMedium.font
                color: CorvaneTheme.primaryText
                selectionColor: CorvaneTheme.primary
                selectedTextColor: "white"
                selectByMouse: true
                background: null
                text: panel.host ? panel.host.fileName : ""
                onTextEdited: if (panel.host) panel.host.fileName = text
                Keys.onReturnPressed: if (panel.host) panel.host.accept()
                Keys.onEnterPressed: if (panel.host) panel.host.accept()
            }
        }
        CVText {
            id: messageLine
            objectName: "fileDialogMessage"
            anchors { left: parent.left; right: parent.right; bottom: buttons.top; bottomMargin: visible ? 10 : 12 }
            height: visible ? implicitHeight : 0
            visible: text.length > 0
            text: panel.host ? panel.host.message : ""
            style: CorvaneTheme.bodySmall
            color: CorvaneTheme.error
            wrapMode: Text.Wrap
        }

        Row {
            id: buttons
            anchors { right: parent.right; bottom: parent.bottom }
            spacing: 8
            CVButtonWidget {
                objectName: "fileDialogCancel"
                text: "Cancel"
                showLoadingIndicator: false
                options: CVButtonOptions {
                    height: 40; color: "transparent"; borderRadius: 20; paddingLeft: 16; paddingRight: 16
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
                }
                action: function () { if (panel.host) panel.host.cancel(); }
            }
            CVButtonWidget {
                objectName: "fileDialogAccept"
                text: panel.host ? panel.host.acceptText : ""
                showLoadingIndicator: false
                options: CVButtonOptions {
                    height: 40; color: CorvaneTheme.primary; borderRadius: 20; paddingLeft: 24; paddingRight: 24
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { if (panel.host) panel.host.accept(); }
            }
        }
    }
}
