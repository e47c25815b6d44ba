import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The question asked when the window is closed while a payment is being sent (its model: the
// ClosePrompt that opens it). A modal pop-up above every other layer of the window, the router's
// dialogs and sheets and the file and share panels included, so that it can be answered whatever
// is open. Escape answers as Cancel does.
Popup {
    id: prompt
    property QtObject host
    property Item windowContent
    property string title
    property string message
    property string closeText
    property string cancelText
    parent: windowContent
    modal: true
    focus: true
    z: 1000
    closePolicy: Popup.CloseOnEscape
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 0
    background: null

    // Told once, true for "Close".
    property bool done: false
    function answer(close) {
        if (done)
            return;
        done = true;
        if (host)
            host.answered(close);
        prompt.close();
    }
    onClosed: answer(false)

    // The card sits in a plain item: as the pop-up's content itself, a view with a model crashes
    // Qt 6.4 as the pop-up completes its deferred content.
    contentItem: Item {
        implicitWidth: card.width
        implicitHeight: card.height
        ConfirmDialogWidget {
            id: card
            objectName: "closePrompt"
            title: prompt.title
            message: prompt.message
            primaryButtonText: prompt.closeText
            secondaryButtonText: prompt.cancelText
            onAnswered: yes => prompt.answer(yes)
        }
    }
}
