import QtQuick
import QtTest
import Pelko
import "../polls.js" as Polls

Item {
    id: root
    width: 800
    height: 600

    RouterView { id: routerView }

    // Frames drawn so far: what a frame shows has been laid out.
    property int frames: 0
    Connections {
        target: root.Window.window
        function onFrameSwapped() { root.frames++; }
    }

    function topDialog() {
        return findChildByName(routerView, "overlayLoader");
    }

    function findChildByName(item, name) {
        let found = null;
        for (let i = item.children.length - 1; i >= 0 && !found; --i) {
            const c = item.children[i];
            if (c.objectName === name && c.visible && c.item)
                return c.item;
            found = findChildByName(c, name);
        }
        return found;
    }

    TestCase {
        id: test
        name: "Dialogs"
        when: windowShown

        function init() {
            CVRouter.goNamedQml("Home", {});
            CorvaneClock.advance(400);
        }

        // The dialog `open` shows, once it is on top (one that was just answered may still be
        // leaving) and a frame has shown it laid out.
        function showOver(open, part) {
            const before = topDialog();
            const drawn = root.frames;
            const pending = open();
            Polls.tryVerify(test, () => root.frames > drawn && topDialog() !== null && topDialog() !== before
                                        && findChild(topDialog(), part) !== null);
            return pending;
        }

        function openConfirm(props) {
            return showOver(() => CVRouter.showDialogQml("corvane/components/ConfirmDialogWidget.qml", props, true),
                            "primaryButton");
        }

        function test_rightButtonAnswersTrueWhateverItsCaption_data() {
            return [
                { tag: "empty captions", props: {}, left: "Cancel", right: "Confirm" },
                { tag: "Cancel on the primary", props: { primaryButtonText: "Cancel", secondaryButtonText: "Continue" },
                  left: "Continue", right: "Cancel" },
            ];
        }

        function test_rightButtonAnswersTrueWhateverItsCaption(data) {
            for (const side of ["right", "left"]) {
                const pending = openConfirm(data.props);
                const dialog = topDialog();
                verify(dialog);
                const primary = findChild(dialog, "primaryButton");
                const secondary = findChild(dialog, "secondaryButton");
                compare(findChild(primary, "caption").text, data.right);
                compare(findChild(secondary, "caption").text, data.left);
                verify(primary.mapToItem(dialog, 0, 0).x > secondary.mapToItem(dialog, 0, 0).x);
                compare(findChild(primary, "caption").color, CorvaneTheme.primary);
                compare(findChild(secondary, "caption").color, CorvaneTheme.secondaryText);
                let answer = "none";
                pending.then(function (v) { answer = v; });
                mouseClick(side === "right" ? primary : secondary);
                compare(answer, side === "right");
                CorvaneClock.advance(400);
            }
        }

        function test_tapOutsideAnswersNothing() {
            const pending = openConfirm({ title: "Delete data" });
            let called = false, value = "unset";
            pending.then(function (v) { called = true; value = v; });
            mouseClick(routerView, 5, 5);
            verify(called);
            compare(value, undefined);
        }

        function test_textsFallBackAndInfoAlwaysSaysOk() {
            openConfirm({ title: "", message: "" });
            let d = topDialog();
            compare(findChild(d, "dialogTitle").text, "Title");
            compare(findChild(d, "dialogMessage").text, "Message");
            CVRouter.safePop();
            CorvaneClock.advance(400);
            const pending = showOver(() => CVRouter.showDialogQml("corvane/components/InfoDialogWidget.qml",
                                                                  { title: "Error", message: "Incorrect Password.", buttonText: "Close" },
                                                                  true),
                                     "okButton");
            d = topDialog();
            compare(findChild(findChild(d, "okButton"), "caption").text, "Ok");
            let called = false, value = "unset";
            pending.then(function (v) { called = true; value = v; });
            mouseClick(findChild(d, "okButton"));
            verify(called);
            compare(value, undefined);
        }

        function test_cardSizeAndScrollingMessage() {
            const longText = "A very long message. ".repeat(60);
            openConfirm({ title: "Data synchronization", message: longText });
            const d = topDialog();
            compare(d.width, 350);
            compare(d.height, 200);
            compare(d.inner, 24);
            const area = findChild(d, "dialogMessageArea");
            verify(area.contentHeight > area.height, "the message scrolls inside the card");
            const primary = findChild(d, "primaryButton");
            const bottom = primary.mapToItem(d, 0, primary.height).y;
            verify(bottom <= d.height, "the buttons stay inside the card");
        }
    }
}
