import QtQuick
import Pelko
import "../../corvane/controls/pending.js" as Pending

// The contact's options: "Delete contact", which runs `onDelete` (the screen's action, which also
// closes the pop-up). While it runs, further taps do nothing, so no second save and password
// prompt can start.
CorvaneView {
    id: root
    objectName: "contactOptions"
    modelType: "ContactOptionsModel"
    property var onDelete: function () {}
    property bool busy: false
    property bool _alive: true
    readonly property ContactOptionsModel menu: model
    implicitWidth: 232
    implicitHeight: 64
    Component.onDestruction: _alive = false

    function runDelete() {
        if (busy)
            return;
        busy = true;
        const self = root;
        const finish = function () { if (self._alive) self.busy = false; };
        let r;
        try {
            r = onDelete();
        } catch (e) {
            console.warn("Delete contact failed:", e);
            finish();
            return;
        }
        if (!Pending.settle(r, finish, function (e) { console.warn("Delete contact failed:", e); finish(); }))
            finish();
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: CorvaneTheme.hover
        border.width: 1
        border.color: CorvaneTheme.lineColor
    }
    OptionsMenuItem {
        objectName: "deleteContact"
        x: 4
        y: 4
        width: parent.width - 8
        glyph: 0xF00D
        glyphColor: CorvaneTheme.error
        caption: "Delete contact"
        highlighted: root.menu ? root.menu.hoveredItem === 1 : false
        onHoverChanged: inside => { if (root.menu) root.menu.hoveredItem = inside ? 1 : 0; }
        onTapped: root.runDelete()
    }
}
