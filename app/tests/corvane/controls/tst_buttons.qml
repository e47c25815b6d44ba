import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 600
    height: 400

    property var resolveLater: null
    property int runs: 0

    // A thenable whose completion the test decides.
    function pending() {
        let callbacks = [];
        let obj = {
            then: function (ok, fail) { callbacks.push({ ok: ok, fail: fail }); },
            resolve: function () { callbacks.forEach(function (c) { c.ok(); }); },
            reject: function (e) { callbacks.forEach(function (c) { if (c.fail) c.fail(e); }); }
        };
        return obj;
    }

    CVButtonWidget {
        id: button
        text: "Confirm payment"
        options: CVButtonOptions { height: 40; paddingLeft: 12; paddingRight: 12; borderRadius: 12 }
        action: function () { root.runs++; root.resolveLater = root.pending(); return root.resolveLater; }
    }
    CVButtonWidget {
        id: throwing
        y: 60
        text: "Fails"
        action: function () { root.runs++; throw new Error("boom"); }
    }
    CVButtonWidget {
        id: disabled
        y: 120
        text: "Off"
        options: CVButtonOptions { color: "red"; disabledColor: "grey"; disabledTextColor: "black" }
    }
    CorvaneIconButton {
        id: iconButton
        y: 180
        glyph: 0xF0C5
        iconColor: "blue"
        disabledIconColor: "green"
    }
    CVSpinner { id: spinner; y: 240 }

    TestCase {
        name: "Buttons"
        when: windowShown

        function init() { root.runs = 0; }

        function test_doublePressIgnoredWhileBusyAndWidthKept() {
            const before = button.width;
            mouseClick(button);
            compare(root.runs, 1);
            verify(button.loading);
            compare(button.width, before, "the busy button keeps its width");
            verify(findChild(button, "busyIndicator").visible);
            verify(!findChild(button, "caption").visible);
            mouseClick(button);
            compare(root.runs, 1, "a second press while busy does nothing");
            root.resolveLater.resolve();
            verify(!button.loading);
            mouseClick(button);
            compare(root.runs, 2);
            root.resolveLater.resolve();
        }

        function test_failureClearsBusy() {
            mouseClick(throwing);
            compare(root.runs, 1);
            verify(!throwing.loading);
            mouseClick(button);
            root.resolveLater.reject("network down");
            verify(!button.loading, "a rejected action clears busy");
        }

        function test_disabledColours() {
            verify(!disabled.actionEnabled);
            compare(disabled.fillColor, Qt.color("grey"));
            compare(disabled.captionColor, Qt.color("black"));
            mouseClick(disabled);
            verify(!disabled.loading);
            verify(!iconButton.actionEnabled);
        }

        function test_captionFitsOnOneLine() {
            const caption = findChild(button, "caption");
            compare(caption.text, "Confirm payment");
            compare(caption.lineCount, 1);
        }

        // A spinner given no colour (as on the building dialog) is drawn in the theme's primary
        // colour, never white on the light background.
        function test_spinnerWithoutColourFollowsTheTheme_data() {
            return [ { tag: "light", mode: CorvaneTheme.Light }, { tag: "dark", mode: CorvaneTheme.Dark } ];
        }
        function test_spinnerWithoutColourFollowsTheTheme(data) {
            CorvaneTheme.themeMode = data.mode;
            compare(spinner.color, CorvaneTheme.primary);
            verify(!Qt.colorEqual(spinner.color, CorvaneTheme.primaryBackground));
            CorvaneTheme.themeMode = CorvaneTheme.Light;
        }
    }
}
