import QtQuick
import Pelko

// Draws the router's one stack: the root page (splash, then the Load page), pages, and dialogs and
// sheets over them. A leaving entry fades out over 300 ms; an entering one shows at once.
Item {
    id: root
    anchors.fill: parent

    // The card of the topmost open dialog or sheet, in this view's coordinates, for what must keep
    // clear of its header (the toasts); null when none is open. Pop-up menus (undimmed dialogs)
    // are left out: they carry no header and close at the next tap.
    readonly property var topCard: {
        entries.changes; // a binding does not see itemAt(); the count and its changes do
        let card = null;
        for (let i = 0; i < entries.count; ++i) {
            const item = entries.itemAt(i);
            if (item && item.cardShown)
                card = item.cardRect;
        }
        return card;
    }

    Repeater {
        id: entries
        property int changes: 0
        onItemAdded: changes++
        onItemRemoved: changes++
        model: CVRouter
        delegate: Item {
            id: entry
            required property int entryId
            required property int kind
            required property string routeName
            required property string address
            required property url source
            required property var properties
            required property bool leaving
            required property bool dismissible
            required property bool covered
            required property bool dimmed
            // Pointer handlers below a dialog or sheet would otherwise still see its taps.
            required property bool blocked
            readonly property int cvEntryId: entryId
            readonly property bool cardShown: ((kind === CVRouter.Dialog && dimmed) || kind === CVRouter.Sheet)
                                              && !leaving && !covered && overlayLoader.item !== null
            readonly property rect cardRect: Qt.rect(overlayLoader.x, overlayLoader.y, overlayLoader.width, overlayLoader.height)
            // A sheet whose content declares `sheetDraggable: true` follows a downward drag and
            // closes when let go past a third of its height or flung down.
            readonly property bool draggable: kind === CVRouter.Sheet && dismissible && overlayLoader.item !== null
                                              && overlayLoader.item.sheetDraggable === true
            property real dragOffset: 0
            // A dialog is centred while it builds itself. From the user's first press or key on,
            // its top stays where it is as its content grows or shrinks, so a row that comes or
            // goes (a warning) never moves what lies above it; it moves up only as far as it must
            // to stay in the window. A new view of the dialog (its width or its `cvLayoutKey`
            // changes) and a new window height centre it again.
            property int inputAtCentre: 0
            readonly property bool holdsTop: CVUserInput.count !== inputAtCentre
            readonly property real centredTop: (height - overlayLoader.height) / 2
            property real heldTop: 0
            onCentredTopChanged: if (!holdsTop) heldTop = centredTop
            function centre() {
                inputAtCentre = CVUserInput.count;
                heldTop = centredTop;
            }
            Component.onCompleted: centre()
            onHeightChanged: centre()
            readonly property real cardWidth: overlayLoader.width
            onCardWidthChanged: centre()
            readonly property var layoutKey: overlayLoader.item ? overlayLoader.item.cvLayoutKey : undefined
            // A new view opens under the pointer as a new dialog does: the second press of the
            // double press that asked for it never reaches it (CVUserInput).
            onLayoutKeyChanged: {
                centre();
                CVUserInput.noteOpened();
            }
            Behavior on dragOffset { enabled: !sheetDrag.pressed; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            objectName: "entry_" + (routeName.length > 0 ? routeName : (kind === CVRouter.Dialog ? "dialog" : "sheet"))
            width: root.width
            height: root.height
            visible: !covered
            // A leaving entry stays enabled so that its barrier can still take a press (below);
            // its content takes none.
            enabled: !blocked
            opacity: leaving ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: CVRouter.kLeaveMs === undefined ? 300 : 300 } }

            // Root page: splash while the shell says so, then the Load page.
            Loader {
                anchors.fill: parent
                active: entry.kind === CVRouter.Root
                sourceComponent: AppStateNotifier.showSplashImage ? splash : loadPage
            }
            Component { id: splash; SplashImage {} }
            Component { id: loadPage; LoadWidget {} }

            // Pages are opaque.
            Rectangle {
                anchors.fill: parent
                visible: entry.kind === CVRouter.Page
                color: CorvaneTheme.primaryBackground
            }
            Loader {
                id: pageLoader
                objectName: "pageLoader"
                anchors.fill: parent
                enabled: !entry.leaving
                active: entry.kind === CVRouter.Page
                Component.onCompleted: if (entry.kind === CVRouter.Page) setSource(entry.source, entry.properties)
            }
            // A page under another page, or on its way out while it fades, is not what the user sees.
            Binding {
                target: pageLoader.item
                property: "onScreen"
                value: !entry.covered && !entry.leaving
                when: pageLoader.item !== null
            }

            // Escape closes the dialog or sheet on top, when it may be dismissed, as a tap outside
            // it does.
            Shortcut {
                sequences: [StandardKey.Cancel]
                context: Qt.WindowShortcut
                enabled: (entry.kind === CVRouter.Dialog || entry.kind === CVRouter.Sheet) && entry.dismissible
                         && !entry.blocked && !entry.leaving
                onActivated: CVRouter.dismiss(entry.entryId)
            }

            // Dialogs and sheets: a barrier that closes dismissible ones, and the content. The second
            // press of a double press never closes what the first one opened (a step that grew
            // smaller or a dialog that opened under the pointer), and while the entry leaves it
            // reaches nothing beneath (the first press closed it; the page under the pointer is not
            // what the user aimed at). Any other press on a leaving entry goes through.
            Rectangle {
                id: barrier
                anchors.fill: parent
                visible: entry.kind === CVRouter.Dialog || entry.kind === CVRouter.Sheet
                color: entry.dimmed ? "#8A000000" : "transparent"
                MouseArea {
                    objectName: "routerBarrier"
                    anchors.fill: parent
                    property bool secondPress: false
                    onPressed: mouse => {
                        secondPress = CVUserInput.secondOfDoublePress();
                        mouse.accepted = !entry.leaving || secondPress;
                    }
                    onClicked: if (!entry.leaving && !secondPress) CVRouter.dismiss(entry.entryId)
                }
            }
            Loader {
                id: overlayLoader
                objectName: "overlayLoader"
                active: entry.kind === CVRouter.Dialog || entry.kind === CVRouter.Sheet
                enabled: !entry.leaving
                anchors.horizontalCenter: parent.horizontalCenter
                y: entry.kind !== CVRouter.Dialog ? parent.height - height + entry.dragOffset
                   : entry.holdsTop ? Math.min(entry.heldTop, parent.height - height) : entry.centredTop
                // A sheet spans the window. A dialog sizes itself from the window: the loader must
                // not be given a width, as it would write it back into the dialog and cut the
                // dialog's own binding, leaving it at its opening width after a resize.
                width: entry.kind === CVRouter.Sheet ? parent.width : undefined
                Component.onCompleted: if (active) setSource(entry.source, entry.properties)
                // Taps on the content do not reach the barrier; on a draggable sheet, a press on
                // the sheet outside its controls starts a drag. Positions are taken in the entry,
                // which stays still while the sheet moves.
                MouseArea {
                    id: sheetDrag
                    objectName: "sheetDragArea"
                    anchors.fill: parent
                    z: -1
                    property real pressY: 0
                    property real lastY: 0
                    property real lastTime: 0
                    property real speed: 0
                    function entryY(mouse) { return mapToItem(entry, mouse.x, mouse.y).y; }
                    onPressed: mouse => {
                        pressY = lastY = entryY(mouse);
                        lastTime = Date.now();
                        speed = 0;
                    }
                    onPositionChanged: mouse => {
                        if (!entry.draggable)
                            return;
                        const y = entryY(mouse);
                        const now = Date.now();
                        if (now > lastTime)
                            speed = (y - lastY) * 1000 / (now - lastTime);
                        lastY = y;
                        lastTime = now;
                        entry.dragOffset = Math.max(0, y - pressY);
                    }
                    onReleased: {
                        // A pointer that rested before letting go is no fling.
                        const flung = speed > 700 && Date.now() - lastTime < 100;
                        if (entry.draggable && (entry.dragOffset > overlayLoader.height / 3 || flung))
                            CVRouter.dismiss(entry.entryId);
                        else
                            entry.dragOffset = 0;
                    }
                    onCanceled: entry.dragOffset = 0
                }
            }
        }
    }
}
