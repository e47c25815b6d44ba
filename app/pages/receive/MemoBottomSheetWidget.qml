import QtQuick
import Pelko

// The memo sheet: header "Receive" with a close icon, the memo field and "Continue", which hands
// the text to the opener and then asks it to close the sheet.
CorvaneView {
    id: root
    objectName: "memoSheet"
    modelType: "MemoBottomSheetModel"
    property int requestId: 0
    readonly property MemoBottomSheetModel memo: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    width: windowWidth
    height: column.implicitHeight + 48
    implicitWidth: width
    implicitHeight: height
    Component.onCompleted: if (memo) memo.takeRequest(requestId, root)
    onFirstFrame: memo.applyInitialMemo()

    // Only the two top corners are rounded: the rounded rectangle runs on below the clip.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: CorvaneTheme.primaryBackground
        }
    }
    TapHandler { onTapped: root.unfocus() }

    Column {
        id: column
        y: 16
        width: parent.width
        spacing: 16
        WrapWithModel {
            width: parent.width
            height: header.implicitHeight
            model: root.memo ? root.memo.topBarModel : null
            TopBarWidget {
                id: header
                objectName: "memoSheetHeader"
                rightIcon: 0xF00D
                rightIconColor: CorvaneTheme.primaryText
                rightAction: function () { return root.memo.close(); }
                title: "Receive"
            }
        }
        MemoField {
            objectName: "memoSheetField"
            x: 16
            width: parent.width - 32
            controller: root.memo ? root.memo.memoTFTextController : null
            focusNode: root.memo ? root.memo.memoTFFocusNode : null
            onEdited: text => root.memo.memoEdited(text)
            onSubmitted: root.memo.submit()
        }
        // The warning keeps the room of one line while there is none: the sheet keeps its height
        // and the field its place while the memo is typed.
        Item {
            x: 16
            width: parent.width - 32
            height: memoWarning.visible ? memoWarning.height : memoWarning.oneLineHeight
            WarningWidget {
                id: memoWarning
                objectName: "memoSheetWarning"
                width: parent.width
                visible: text.length > 0
                text: root.memo ? root.memo.memoWarning : ""
            }
        }
        CVButtonWidget {
            id: continueButton
            objectName: "memoSheetContinue"
            x: 16
            width: parent.width - 32
            text: "Continue"
            action: root.memo && root.memo.memoWarning.length === 0 ? function () { return root.memo.submit(); } : undefined
            options: CVButtonOptions {
                height: 48; width: continueButton.width; borderRadius: 24
                color: CorvaneTheme.primary
                disabledColor: CorvaneTheme.secondaryBackground
                disabledTextColor: CorvaneTheme.secondaryText
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
