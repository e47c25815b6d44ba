import QtQuick
import QtQuick.Controls.Basic
import Pelko

// What the new-contact and new-address forms show: the header with its close icon, the alias
// (new contact only), the address with "Paste" (and the scanner where the platform has one),
// the line that refuses it ("Invalid address.", or one the contact already has), the asset
// selector and "Save contact". Rounded at the top in a sheet and
// all round in a dialog frame.
Item {
    id: root
    property ContactFormModel form
    // The alias field's controller and focus node; none for the new-address form.
    property CVTextController aliasController: null
    property CVFocusNode aliasFocusNode: null
    property var aliasEdited: function (text) {}
    property string title
    property bool inDialog: false
    property var closeAction: function () {}
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    implicitHeight: column.implicitHeight + 40

    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + (root.inDialog ? 0 : 12)
            radius: 12
            color: CorvaneTheme.primaryBackground
        }
    }
    TapHandler { onTapped: root.forceActiveFocus() }

    Connections {
        target: root.form
        function onAddressCursorRequested(position) { addressField.cursorPosition = Math.min(position, addressField.length); }
    }
    Connections {
        target: root.form ? root.form.addressFocusNode : null
        function onFocusRequested() { addressField.forceActiveFocus(); }
    }

    component FieldLabel: CVText {
        style: CorvaneTheme.titleSmall
    }
    component Field: TextField {
        padding: 0
        verticalAlignment: TextInput.AlignVCenter
        font: CorvaneTheme.bodyMedium.font
        color: CorvaneTheme.primaryText
        placeholderText: "Enter"
        placeholderTextColor: CorvaneTheme.secondaryText
        selectionColor: CorvaneTheme.primary
        background: null
        EnterKey.type: Qt.EnterKeyNext
    }

    Column {
        id: column
        y: 16
        width: parent.width
        spacing: 8

        WrapWithModel {
            width: parent.width
            height: header.implicitHeight
            model: root.form ? root.form.topBarModel : null
            TopBarWidget {
                id: header
                objectName: "contactFormHeader"
                title: root.title
                rightIcon: 0xF00D
                rightIconColor: CorvaneTheme.primaryText
                rightAction: function () { return root.closeAction(); }
            }
        }

        Column {
            x: 16
            width: parent.width - 32
            spacing: 8

            FieldLabel {
                visible: root.aliasController !== null
                text: "Alias"
            }
            Rectangle {
                visible: root.aliasController !== null
                width: parent.width
                height: 48
                radius: 12
                color: CorvaneTheme.secondaryBackground
                Field {
                    id: aliasField
                    objectName: "aliasField"
                    // The whole box takes a press.
                    anchors.fill: parent
                    leftPadding: 16
                    rightPadding: 16
                    text: root.aliasController ? root.aliasController.text : ""
                    onTextEdited: root.aliasEdited(text)
                    onAccepted: addressField.forceActiveFocus()
                    onActiveFocusChanged: if (root.aliasFocusNode) root.aliasFocusNode.hasFocus = activeFocus
                }
            }

            Item { width: 1; height: 4; visible: root.aliasController !== null }
            FieldLabel { text: "Address" }
            Rectangle {
                objectName: "addressBox"
                width: parent.width
                height: 48
                radius: 12
                color: CorvaneTheme.secondaryBackground
                border.width: 1
                border.color: root.form && root.form.addressInvalid ? CorvaneTheme.error : "transparent"
                Field {
                    id: addressField
                    objectName: "addressField"
                    // The whole box takes a press; the text stops short of the buttons drawn over it.
                    anchors.fill: parent
                    leftPadding: 16
                    rightPadding: tools.width + 8
                    text: root.form ? root.form.addressTextController.text : ""
                    onTextEdited: root.form.addressEdited(text)
                    onAccepted: root.form.addressFocusNode.unfocus()
                    onActiveFocusChanged: if (root.form) root.form.addressFocusNode.hasFocus = activeFocus
                }
                Row {
                    id: tools
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    CVButtonWidget {
                        objectName: "pasteButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Paste"
                        action: function () { return root.form.paste(); }
                        options: CVButtonOptions {
                            height: 40
                            paddingLeft: 8
                            paddingRight: 8
                            color: "transparent"
                            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
                        }
                    }
                    CorvaneIconButton {
                        objectName: "scanButton"
                        visible: root.form ? root.form.showScan : false
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xF206
                        iconSize: 20
                        buttonSize: 40
                        iconColor: CorvaneTheme.primary
                        action: function () { return root.form.scan(); }
                    }
                }
            }
            // The reason keeps its line while the address is fine: no field of the form moves
            // when it shows (the sheet grows upwards, the dialog downwards).
            Item {
                width: parent.width
                height: invalidAddress.implicitHeight
                CVText {
                    id: invalidAddress
                    objectName: "invalidAddress"
                    visible: root.form ? root.form.addressInvalid : false
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: root.form ? root.form.addressProblem : "Invalid address."
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.errorText })
                }
            }

            Item { width: 1; height: 4 }
            FieldLabel { text: "Asset" }
            Rectangle {
                objectName: "assetSelector"
                width: parent.width
                height: 48
                radius: 12
                color: CorvaneTheme.secondaryBackground
                CVText {
                    objectName: "assetText"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: chevron.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: root.form ? root.form.assetText : "Select asset"
                    style: root.form && root.form.hasAsset ? CorvaneTheme.bodyMedium
                                                           : CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
                }
                CVIcon {
                    id: chevron
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xF078
                    size: 14
                    color: CorvaneTheme.secondaryText
                }
                TapHandler {
                    onTapped: root.form.pickAsset(CVUtil.isWide(root.windowWidth))
                }
            }

            Item { width: 1; height: 16 }
            CVButtonWidget {
                id: saveButton
                objectName: "saveContact"
                width: parent.width
                text: "Save contact"
                action: root.form && root.form.canSave ? function () { return root.form.save(); } : undefined
                options: CVButtonOptions {
                    height: 48
                    width: saveButton.width
                    borderRadius: 24
                    color: CorvaneTheme.primary
                    disabledColor: CorvaneTheme.secondaryBackground
                    disabledTextColor: "#848E9C"
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
            }
        }
    }
}
