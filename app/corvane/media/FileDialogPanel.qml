import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko

// The application's file dialog (its model: FileDialogModel): the folder with Up, Home, New folder
// and the hidden-entries switch, the filters, its folders and files, the name field and the
// buttons, sized to the window so a phone-wide one keeps every control usable. It is modal: no
// press, release or key reaches the page beneath while it is open or as it closes. The keyboard
// reaches every control: Tab moves between them, arrows move in the list, Enter opens or chooses,
// Backspace goes up, Escape leaves.
Popup {
    id: panel
    objectName: "fileDialog"
    property QtObject host
    property Item windowContent
    parent: windowContent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    // Opened under the pointer: the second press of a double press never reaches it.
    onAboutToShow: CVUserInput.noteOpened()
    width: parent ? Math.min(560, parent.width - 24) : 560
    height: parent ? Math.min(560, parent.height - 48) : 560
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 16

    // Presses outside the dialog end here: an exclusive grab, so no handler beneath takes the
    // press (or the release that follows) for its own.
    T.Overlay.modal: Rectangle {
        color: "#66000000"
        TapHandler { gesturePolicy: TapHandler.WithinBounds; grabPermissions: PointerHandler.TakeOverForbidden }
    }
    background: Rectangle {
        radius: 16
        color: CorvaneTheme.primaryBackground
        border.width: 1
        border.color: CorvaneTheme.lineColor
        // The same for presses on the dialog between its controls; never taken from a control.
        TapHandler { gesturePolicy: TapHandler.WithinBounds; grabPermissions: PointerHandler.TakeOverForbidden }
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
        function onFolderChanged() { list.currentIndex = -1; }
    }

    // A control of the dialog: taken by a tap (an exclusive grab), and by Enter or Space when it
    // has the keys, which Tab gives it.
    component DialogControl: Rectangle {
        id: control
        signal activated()
        property bool checked: false
        readonly property bool lit: tap.pressed || hover.hovered
        activeFocusOnTab: true
        radius: 8
        color: checked ? CorvaneTheme.primary : (lit ? CorvaneTheme.hover : CorvaneTheme.secondaryBackground)
        border.width: activeFocus ? 2 : 0
        border.color: CorvaneTheme.primary
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()
        HoverHandler { id: hover }
        TapHandler {
            id: tap
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: control.activated()
        }
    }
    component DialogIcon: DialogControl {
        id: iconControl
        property int glyph
        property string label
        Accessible.name: label
        Accessible.role: Accessible.Button
        width: 36
        height: 36
        CVIcon {
            anchors.centerIn: parent
            glyph: iconControl.glyph
            size: 18
            color: iconControl.checked ? "white" : CorvaneTheme.primaryText
        }
    }
    component DialogButton: DialogControl {
        id: textControl
        property string text
        property bool primary: false
        Accessible.name: text
        Accessible.role: Accessible.Button
        height: 40
        radius: 20
        width: caption.implicitWidth + (primary ? 48 : 32)
        color: primary ? CorvaneTheme.primary : (lit ? CorvaneTheme.hover : "transparent")
        border.color: primary ? CorvaneTheme.primaryText : CorvaneTheme.primary
        CVText {
            id: caption
            anchors.centerIn: parent
            text: textControl.text
            style: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: textControl.primary ? "white" : CorvaneTheme.secondaryText })
        }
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
            Row {
                id: leading
                spacing: 6
                DialogIcon {
                    objectName: "fileDialogUp"
                    glyph: 0xE5D8
                    label: "Up"
                    opacity: panel.host && panel.host.canGoUp ? 1 : 0.4
                    onActivated: if (panel.host) panel.host.goUp()
                }
                DialogIcon {
                    objectName: "fileDialogHome"
                    glyph: 0xE901
                    label: "Home"
                    onActivated: if (panel.host) panel.host.goHome()
                }
            }
            CVText {
                objectName: "fileDialogFolder"
                anchors { left: leading.right; leftMargin: 10; right: trailing.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                text: panel.host ? panel.host.folder : ""
                style: CorvaneTheme.bodySmall
                color: CorvaneTheme.secondaryText
                elide: Text.ElideLeft
            }
            Row {
                id: trailing
                anchors.right: parent.right
                spacing: 6
                DialogIcon {
                    objectName: "fileDialogNewFolder"
                    glyph: 0xE2CC
                    label: "New folder"
                    checked: newFolder.visible
                    onActivated: {
                        newFolder.visible = !newFolder.visible;
                        if (newFolder.visible) {
                            folderName.text = "";
                            folderName.forceActiveFocus();
                        }
                    }
                }
                DialogIcon {
                    objectName: "fileDialogHidden"
                    glyph: checked ? 0xE8F4 : 0xE8F5
                    label: "Hidden files"
                    checked: panel.host ? panel.host.showHidden : false
                    onActivated: if (panel.host) panel.host.showHidden = !panel.host.showHidden
                }
            }
        }

        // The name of a new folder, under the folder row while New folder is on.
        Item {
            id: newFolder
            objectName: "fileDialogNewFolderRow"
            visible: false
            anchors { left: parent.left; right: parent.right; top: folderRow.bottom; topMargin: visible ? 10 : 0 }
            height: visible ? 40 : 0
            Rectangle {
                anchors { left: parent.left; right: create.left; rightMargin: 8; top: parent.top; bottom: parent.bottom }
                radius: 8
                color: CorvaneTheme.secondaryBackground
                border.width: folderName.activeFocus ? 1 : 0
                border.color: CorvaneTheme.primary
                TextField {
                    id: folderName
                    objectName: "fileDialogNewFolderName"
                    anchors.fill: parent
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    font: CorvaneTheme.bodyMedium.font
                    color: CorvaneTheme.primaryText
                    placeholderText: "Folder name"
                    placeholderTextColor: CorvaneTheme.secondaryText
                    selectionColor: CorvaneTheme.primary
                    selectedTextColor: "white"
                    selectByMouse: true
                    background: null
                    Keys.onReturnPressed: create.activated()
                    Keys.onEnterPressed: create.activated()
                }
            }
            DialogButton {
                id: create
                objectName: "fileDialogCreateFolder"
                anchors.right: parent.right
                text: "Create"
                onActivated: {
                    if (panel.host && panel.host.makeFolder(folderName.text)) {
                        newFolder.visible = false;
                        nameField.forceActiveFocus();
                    }
                }
            }
        }

        Flow {
            id: filters
            anchors { left: parent.left; right: parent.right; top: newFolder.bottom; topMargin: visible ? 10 : 0 }
            height: visible ? implicitHeight : 0
            visible: panel.host ? panel.host.filterLabels.length > 1 : false
            spacing: 8
            Repeater {
                model: panel.host ? panel.host.filterLabels : []
                delegate: DialogControl {
                    required property int index
                    required property string modelData
                    objectName: "fileDialogFilter_" + index
                    checked: panel.host && panel.host.filterIndex === index
                    width: label.implicitWidth + 24
                    height: 30
                    radius: 15
                    CVText {
                        id: label
                        anchors.centerIn: parent
                        text: modelData
                        style: CorvaneTheme.labelMedium
                        color: parent.checked ? "white" : CorvaneTheme.primaryText
                    }
                    onActivated: if (panel.host) panel.host.filterIndex = index
                }
            }
        }

        Rectangle {
            id: listFrame
            anchors { left: parent.left; right: parent.right; top: filters.bottom; topMargin: 10; bottom: nameLabel.top; bottomMargin: 12 }
            radius: 8
            color: "transparent"
            border.width: list.activeFocus ? 2 : 1
            border.color: list.activeFocus ? CorvaneTheme.primary : CorvaneTheme.lineColor
            clip: true
            ListView {
                id: list
                objectName: "fileDialogList"
                anchors.fill: parent
                anchors.margins: 2
                model: panel.host ? panel.host.entries : null
                activeFocusOnTab: true
                currentIndex: -1
                keyNavigationEnabled: true
                highlightMoveDuration: 0
                boundsBehavior: Flickable.StopAtBounds
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                Keys.onReturnPressed: if (panel.host && currentIndex >= 0) panel.host.activate(currentIndex)
                Keys.onEnterPressed: if (panel.host && currentIndex >= 0) panel.host.activate(currentIndex)
                Keys.onPressed: function (event) {
                    if (event.key === Qt.Key_Backspace) {
                        if (panel.host) panel.host.goUp();
                        event.accepted = true;
                    }
                }
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    required property bool folder
                    required property string detail
                    objectName: "fileEntry_" + name
                    width: ListView.view.width
                    height: 52
                    color: ListView.isCurrentItem && list.activeFocus ? CorvaneTheme.hover
                           : (rowTap.pressed || rowHover.hovered ? CorvaneTheme.hover : "transparent")
                    CVIcon {
                        id: kind
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        glyph: row.folder ? 0xE2C7 : 0xE873
                        size: 20
                        color: row.folder ? CorvaneTheme.primary : CorvaneTheme.secondaryText
                    }
                    Column {
                        anchors { left: kind.right; leftMargin: 12; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                        spacing: 2
                        CVText {
                            width: parent.width
                            text: row.name
                            style: CorvaneTheme.bodyMedium
                            elide: Text.ElideMiddle
                        }
                        CVText {
                            width: parent.width
                            text: row.detail
                            style: CorvaneTheme.bodySmall
                            color: CorvaneTheme.secondaryText
                            elide: Text.ElideRight
                        }
                    }
                    HoverHandler { id: rowHover }
                    TapHandler {
                        id: rowTap
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: {
                            list.currentIndex = row.index;
                            if (panel.host) panel.host.choose(row.index);
                        }
                        onDoubleTapped: if (panel.host) panel.host.activate(row.index)
                    }
                }
            }
            CVText {
                objectName: "fileDialogEmpty"
                anchors.centerIn: parent
                visible: list.count === 0
                text: panel.host && panel.host.loading ? "Loading…" : "This folder is empty."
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
        // The text keeps its own height (one bound to its implicit height loops while it wraps);
        // the line around it takes no room while there is nothing to say.
        Item {
            id: messageLine
            anchors { left: parent.left; right: parent.right; bottom: buttons.top; bottomMargin: visible ? 10 : 12 }
            height: visible ? messageText.implicitHeight : 0
            visible: messageText.text.length > 0
            CVText {
                id: messageText
                objectName: "fileDialogMessage"
                width: parent.width
                text: panel.host ? panel.host.message : ""
                style: CorvaneTheme.bodySmall
                color: CorvaneTheme.errorText
                wrapMode: Text.Wrap
            }
        }

        Row {
            id: buttons
            anchors { right: parent.right; bottom: parent.bottom }
            spacing: 8
            DialogButton {
                objectName: "fileDialogCancel"
                text: "Cancel"
                onActivated: if (panel.host) panel.host.cancel()
            }
            DialogButton {
                objectName: "fileDialogAccept"
                text: panel.host ? panel.host.acceptText : ""
                primary: true
                onActivated: if (panel.host) panel.host.accept()
            }
        }
    }
}
