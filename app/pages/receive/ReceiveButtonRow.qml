import QtQuick
import Pelko

// Copy, the amount button, the memo button and (below the desktop size class) Share.
Row {
    id: buttons
    objectName: "receiveButtons"
    property ReceiveRequestModel request
    property var editAmount: function () {}
    property var editMemo: function () {}
    readonly property int rev: request ? request.revision : 0
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property bool showsShare: request ? request.showsShare(windowWidth) : true
    spacing: 24
    WrapWithModel {
        width: 56
        height: copyButton.implicitHeight
        model: buttons.request ? buttons.request.pinkBtnWTextModel1 : null
        PinkBtnWTextWidget {
            id: copyButton
            objectName: "receiveCopy"
            text: "Copy"
            icon: 0xF0C5
            action: function () { return buttons.request.copy(); }
        }
    }
    WrapWithModel {
        width: 56
        height: amountButton.implicitHeight
        model: buttons.request ? buttons.request.pinkBtnWTextModel2 : null
        PinkBtnWTextWidget {
            id: amountButton
            objectName: "receiveAmountButton"
            text: buttons.request ? (buttons.rev, buttons.request.amountButtonText) : ""
            icon: 0xE227
            action: function () { return buttons.editAmount(); }
        }
    }
    WrapWithModel {
        width: 56
        height: memoButton.implicitHeight
        model: buttons.request ? buttons.request.pinkBtnWTextModel3 : null
        PinkBtnWTextWidget {
            id: memoButton
            objectName: "receiveMemoButton"
            text: buttons.request ? (buttons.rev, buttons.request.memoButtonText) : ""
            icon: 0xE0E1
            action: function () { return buttons.editMemo(); }
        }
    }
    WrapWithModel {
        visible: buttons.showsShare
        width: 56
        height: shareButton.implicitHeight
        model: buttons.request ? buttons.request.pinkBtnWTextModel4 : null
        PinkBtnWTextWidget {
            id: shareButton
            objectName: "receiveShare"
            text: "Share"
            icon: 0xE80D
            action: function () { return buttons.request.share(shareButton); }
        }
    }
}
