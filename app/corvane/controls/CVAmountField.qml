import QtQuick
import QtQuick.Controls
import Pelko

// A field for an amount. A number wider than the field must never show as a run of its last
// digits, which reads as a smaller number: away from the keyboard the field shows the number's
// beginning, and an ellipsis stands in for the digits out of sight on either side.
TextField {
    id: field
    // What the field is drawn on: the ellipsis covers the cut digits in this colour.
    property color surfaceColor: CorvaneTheme.primaryBackground
    // Whether digits lie beyond the field's left or right edge.
    property bool startHidden: false
    property bool endHidden: false
    // Where the ellipses end (left) and start (right): at whole characters, so no half digit shows.
    property real startCut: 0
    property real endCut: width

    padding: 0
    // Digits out of sight are not drawn beside the field.
    clip: true
    horizontalAlignment: TextInput.AlignRight
    color: CorvaneTheme.primaryText
    placeholderText: "0.00"
    placeholderTextColor: CorvaneTheme.secondaryText
    selectionColor: CorvaneTheme.primary
    background: null
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    // A comma is the decimal point; an edit leaving anything but digits and one point is refused whole.
    validator: CVAmountValidator {}

    TextMetrics {
        id: dotsMetrics
        font: field.font
        text: "…"
    }
    function measure() {
        startHidden = length > 0 && positionToRectangle(0).x < -0.5;
        endHidden = length > 0 && positionToRectangle(length).x > width + 0.5;
        const room = dotsMetrics.advanceWidth + 4;
        startCut = startHidden ? Math.max(room, positionToRectangle(positionAt(room, 0, TextInput.CursorOnCharacter) + 1).x) : 0;
        endCut = endHidden ? Math.min(width - room, positionToRectangle(positionAt(width - room, 0, TextInput.CursorOnCharacter)).x) : width;
    }
    // The view follows the cursor: at the start while the field is not being typed in, at the
    // end when the keyboard arrives (a click places it where it lands).
    function showBeginning() {
        if (!activeFocus)
            cursorPosition = 0;
        Qt.callLater(measure);
    }
    // A number the page writes in itself (a shortcut, a conversion) shows its beginning too while
    // the field has the keyboard: the cursor waits at the start, and the next key first takes it
    // where the page put it (the end, unless placeCursor said otherwise).
    property string typedText
    property int keyCursor: -1
    function followText() {
        if (text === typedText)
            return;
        if (!activeFocus) {
            cursorPosition = 0;
        } else if (contentWidth > width) {
            if (keyCursor < 0)
                keyCursor = cursorPosition;
            cursorPosition = 0;
        }
        measure();
    }
    // Where the page puts the cursor after writing the field.
    function placeCursor(position) {
        const at = Math.min(position, length);
        if (activeFocus && contentWidth > width) {
            keyCursor = at;
            cursorPosition = 0;
        } else if (activeFocus) {
            keyCursor = -1;
            cursorPosition = at;
        }
        showBeginning();
    }
    Keys.onPressed: {
        if (keyCursor >= 0)
            cursorPosition = Math.min(keyCursor, length);
        keyCursor = -1;
    }
    onPressed: keyCursor = -1
    onTextEdited: typedText = text
    onTextChanged: {
        showBeginning();
        Qt.callLater(followText);
    }
    onWidthChanged: showBeginning()
    onContentWidthChanged: Qt.callLater(measure)
    onCursorRectangleChanged: Qt.callLater(measure)
    onActiveFocusChanged: {
        keyCursor = -1;
        if (activeFocus && focusReason !== Qt.MouseFocusReason)
            cursorPosition = length;
        showBeginning();
    }
    Component.onCompleted: showBeginning()

    component Mark: Rectangle {
        property alias alignment: dots.horizontalAlignment
        height: field.height
        color: field.surfaceColor
        CVText {
            id: dots
            anchors.fill: parent
            anchors.leftMargin: 2
            anchors.rightMargin: 2
            verticalAlignment: Text.AlignVCenter
            text: "…"
            font: field.font
            color: CorvaneTheme.secondaryText
        }
    }
    Mark {
        objectName: "amountStartMark"
        visible: field.startHidden
        width: field.startCut
        alignment: Text.AlignRight
    }
    Mark {
        objectName: "amountEndMark"
        visible: field.endHidden
        x: field.endCut
        // The text input lets a cursor's width show past its right edge.
        width: field.width - field.endCut + 4
        alignment: Text.AlignLeft
    }
}
