import QtQuick
import QtTest
import Pelko
import "../polls.js" as Polls

Item {
    id: root
    width: 800
    height: 400
    property int leftRuns: 0
    property int rightRuns: 0

    TopBarWidget {
        id: bare
        width: 390
        windowWidth: 390
        title: ""
    }
    TopBarWidget {
        id: full
        y: 100
        width: 390
        windowWidth: 767
        title: "Send"
        leftIcon: 0xF053
        rightIcon: 0xF00D
        // Never finishes: a second tap must still run it.
        leftAction: function () { root.leftRuns++; return { then: function () {} }; }
        rightAction: function () { root.rightRuns++; }
    }
    TopBarWidget {
        id: oneSided
        y: 300
        width: 390
        windowWidth: 390
        title: "Create password"
    }
    TopBarDesktopWidget {
        id: desktop
        y: 200
        title: "Contact"
        leftAction: function () { root.leftRuns++; }
        rightAction: function () { root.rightRuns++; }
    }

    TestCase {
        id: test
        name: "Headers"
        when: windowShown

        function init() { root.leftRuns = 0; root.rightRuns = 0; }

        function test_emptyTitleAndNoIconsKeepTheCaptionCentred() {
            const title = findChild(bare, "topBarTitle");
            compare(title.text, "Pelko");
            const left = findChild(bare, "topBarLeft");
            const right = findChild(bare, "topBarRight");
            compare(left.width, 24);
            compare(right.width, 24);
            compare(title.x + title.width / 2, bare.width / 2 - 16, "centred between the two boxes");
            mouseClick(left);
            mouseClick(right);
            compare(root.leftRuns + root.rightRuns, 0, "nothing is tappable");
        }

        function test_oneIconStillCentresTheCaption() {
            const title = findChild(oneSided, "topBarTitle");
            const sides = [{ left: 0xF053, right: 0 }, { left: 0, right: 0xF00D }, { left: 0xF053, right: 0xF00D }];
            for (const side of sides) {
                oneSided.leftIcon = side.left;
                oneSided.rightIcon = side.right;
                const centre = title.mapToItem(oneSided, title.width / 2, 0).x;
                compare(centre, oneSided.width / 2, JSON.stringify(side));
                verify(title.mapToItem(oneSided, 0, 0).x >= 16 + 40, "clear of the icon");
            }
            // Too long to centre: all the room between the sides, a second line, then elided.
            oneSided.leftIcon = 0;
            oneSided.rightIcon = 0xF00D;
            oneSided.title = "Biometric authentication and a much longer caption";
            compare(title.mapToItem(oneSided, 0, 0).x, 16 + 24);
            compare(title.width, 390 - 2 * 16 - 24 - 40);
            compare(title.lineCount, 2);
            verify(!title.truncated, "two lines hold it whole");
            verify(oneSided.implicitHeight >= title.implicitHeight + 24, "the header grows with it");
            oneSided.title = "Biometric authentication and a much longer caption that no two lines of a phone header can hold";
            compare(title.lineCount, 2);
            verify(title.truncated);
            oneSided.title = "Create password";
        }

        function test_paddingAndCaptionSizeSwitchAbove767() {
            const title = findChild(full, "topBarTitle");
            full.windowWidth = 767;
            compare(title.font.pixelSize, 16);
            compare(full.implicitHeight, 40 + 24);
            compare(findChild(full, "topBarLeft").parent.x, 16);
            full.windowWidth = 768;
            compare(title.font.pixelSize, 18);
            compare(full.implicitHeight, 40 + 32);
            compare(findChild(full, "topBarLeft").parent.x, 24);
            full.windowWidth = 767;
        }

        function test_hoverFillsOnlyTheSideUnderThePointer() {
            const left = findChild(full, "topBarLeft");
            const right = findChild(full, "topBarRight");
            mouseMove(left, 20, 20);
            Polls.tryCompare(test, full.model, "leftHovered", true);
            verify(!full.model.rightHovered);
            mouseMove(right, 20, 20);
            Polls.tryCompare(test, full.model, "rightHovered", true);
            Polls.tryCompare(test, full.model, "leftHovered", false);
            mouseMove(root, 700, 390);
            Polls.tryCompare(test, full.model, "rightHovered", false);
        }

        function test_everyTapRunsTheActionEvenWhileOneRuns() {
            const left = findChild(full, "topBarLeft");
            mouseClick(left);
            mouseClick(left);
            compare(root.leftRuns, 2);
            mouseClick(findChild(full, "topBarRight"));
            compare(root.rightRuns, 1);
        }

        function test_desktopHeaderShowsIconAndCaptionOnly() {
            const title = findChild(desktop, "topBarDesktopTitle");
            compare(title.text, "Contact");
            compare(title.font.pixelSize, 22);
            compare(desktop.implicitWidth, 40 + title.implicitWidth);
            mouseClick(findChild(desktop, "topBarDesktopLeft"));
            compare(root.leftRuns, 1);
            compare(root.rightRuns, 0);
        }
    }
}
