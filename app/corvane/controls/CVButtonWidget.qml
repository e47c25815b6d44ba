import QtQuick
import Pelko
import "pending.js" as Pending

// The standard text button. `action` may return a promise or task; while it runs the button shows
// a spinner in place of its caption, keeps its size and ignores further presses. A failing action
// only clears the busy state.
Item {
    id: root
    property string text
    property int iconGlyph: 0
    property real iconSize: 16
    property var action: undefined
    property CVButtonOptions options: CVButtonOptions {}
    property bool showLoadingIndicator: true
    property bool loading: false
    property bool _alive: true

    readonly property bool actionEnabled: typeof action === "function"
    readonly property bool hasCaption: options.textStyle.fontSize > 0
    readonly property bool hasIcon: iconGlyph !== 0
    readonly property color captionColor: (!actionEnabled && options.disabledTextColor !== undefined)
                                          ? options.disabledTextColor
                                          : (options.textStyle.color.a > 0 ? options.textStyle.color : "white")
    readonly property color fillColor: (!actionEnabled && options.disabledColor !== undefined)
                                       ? options.disabledColor : options.color

    signal actionFailed(string error)

    implicitWidth: options.width !== undefined ? options.width
                   : content.implicitWidth + options.paddingLeft + options.paddingRight
    implicitHeight: options.height !== undefined ? options.height
                    : Math.max(content.implicitHeight + options.paddingTop + options.paddingBottom + 16, 36)

    Component.onDestruction: _alive = false

    function _finish() {
        if (_alive)
            loading = false;
    }

    function _fail(e) {
        console.warn("Button action failed:", e);
        _finish();
        if (_alive)
            actionFailed(String(e));
    }

    function press() {
        if (!actionEnabled)
            return;
        if (!showLoadingIndicator) {
            try { action(); } catch (e) { console.warn("Button action failed:", e); }
            return;
        }
        if (loading)
            return;
        loading = true;
        // Taken before the action runs: one that closes its page tears down this file's context,
        // and a finished task answers at once, while the action's caller is still on the stack.
        const settle = Pending.settle;
        const self = root;
        const finish = function () { if (self._alive) self._finish(); };
        const fail = function (e) { if (self._alive) self._fail(e); else console.warn("Button action failed:", e); };
        let r;
        try {
            r = action();
        } catch (e) {
            fail(e);
            return;
        }
        if (!settle(r, finish, fail))
            finish();
    }

    Rectangle {
        id: background
        anchors.fill: parent
        visible: !(root.hasIcon && !root.hasCaption) || true
        color: root.hasIcon && !root.hasCaption ? "transparent" : root.fillColor
        radius: root.options.borderRadius
        border.width: root.options.borderWidth
        border.color: root.options.borderColor
        opacity: tap.pressed && root.actionEnabled ? 0.85 : 1
    }

    TextMetrics {
        id: metrics
        font: root.options.textStyle.font
        text: root.text
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 0

        Item {
            visible: root.hasIcon && !root.loading
            width: visible ? icon.width + root.options.iconPadding * 2 : 0
            height: icon.height + root.options.iconPadding * 2
            anchors.verticalCenter: parent.verticalCenter
            CVIcon {
                id: icon
                anchors.centerIn: parent
                glyph: root.iconGlyph
                size: root.iconSize
                color: root.captionColor
            }
        }

        Item {
            id: captionBox
            visible: root.hasCaption || root.loading
            anchors.verticalCenter: parent.verticalCenter
            // While busy the box keeps the caption's width, so the button does not jump.
            implicitWidth: Math.ceil(metrics.advanceWidth) + 1
            width: root.options.width === undefined ? implicitWidth
                   : Math.min(implicitWidth, Math.max(0, root.width - root.options.paddingLeft - root.options.paddingRight
                                                      - (root.hasIcon && !root.loading ? icon.width : 0)))
            height: Math.max(caption.implicitHeight, root.loading ? 23 : 0)

            CVText {
                id: caption
                objectName: "caption"
                anchors.fill: parent
                visible: !root.loading
                text: root.text
                style: root.options.textStyle
                color: root.captionColor
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            CVSpinner {
                objectName: "busyIndicator"
                anchors.centerIn: parent
                width: 23
                height: 23
                visible: root.loading
                color: root.captionColor
            }
        }
    }

    TapHandler {
        id: tap
        enabled: root.actionEnabled
        // An exclusive grab on press: a passive one let the same tap reach a button under this
        // one, e.g. on the page below a sheet whose button closes it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.press()
    }
}
