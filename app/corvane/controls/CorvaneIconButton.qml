import QtQuick
import Pelko
import "pending.js" as Pending

// A square icon button with a rounded outline; ignores presses while its action runs.
Item {
    id: root
    property int glyph: 0
    property real iconSize: 16
    property color iconColor: CorvaneTheme.primaryText
    property real borderRadius: 8
    property real buttonSize: 40
    property var fillColor: undefined
    property var disabledIconColor: undefined
    property var hoverColor: undefined
    property var hoverIconColor: undefined
    property var borderColor: undefined
    property real borderWidth: 0
    property var action: undefined
    property bool loading: false
    property bool _alive: true
    readonly property bool actionEnabled: typeof action === "function"
    // A disabled button shows no hover.
    readonly property bool hovered: hover.hovered && actionEnabled

    implicitWidth: buttonSize
    implicitHeight: buttonSize
    Component.onDestruction: _alive = false

    function _finish() { if (_alive) loading = false; }

    function press() {
        if (!actionEnabled || loading)
            return;
        loading = true;
        // Taken before the action runs: one that closes its page tears down this file's context,
        // and a finished task answers at once, while the action's caller is still on the stack.
        const settle = Pending.settle;
        const self = root;
        const finish = function () { if (self._alive) self._finish(); };
        let r;
        try {
            r = action();
        } catch (e) {
            console.warn("Icon button action failed:", e);
            finish();
            return;
        }
        if (!settle(r, finish, function (e) { console.warn("Icon button action failed:", e); finish(); }))
            finish();
    }

    Rectangle {
        anchors.fill: parent
        radius: root.borderRadius
        color: (root.hovered && root.hoverColor !== undefined) ? root.hoverColor
               : (root.fillColor !== undefined ? root.fillColor : "transparent")
        border.width: root.borderWidth
        border.color: root.borderColor !== undefined ? root.borderColor : "transparent"
    }
    Rectangle {
        anchors.fill: parent
        radius: root.borderRadius
        color: CorvaneTheme.primaryText
        opacity: tap.pressed && root.actionEnabled ? 0.08 : 0
    }
    CVIcon {
        anchors.centerIn: parent
        glyph: root.glyph
        size: root.iconSize
        color: !root.actionEnabled ? (root.disabledIconColor !== undefined ? root.disabledIconColor : root.iconColor)
               : (root.hovered && root.hoverIconColor !== undefined ? root.hoverIconColor : root.iconColor)
    }
    HoverHandler { id: hover }
    TapHandler {
        id: tap
        enabled: root.actionEnabled
        onTapped: root.press()
    }
}
