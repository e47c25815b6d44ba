import QtQuick
import QtTest
import Pelko
import "../polls.js" as Polls

Item {
    id: root
    width: 600
    height: 600
    property int runs: 0
    property var reports: []
    property FormFieldController categories: FormFieldController {}

    PinkBtnWTextWidget { id: enabledButton; text: ""; icon: 0xF060; action: function () { root.runs++; } }
    PinkBtnWTextWidget { id: disabledButton; x: 100; text: "Scan"; icon: 0xE8B6; enabled: false;
                         action: function () { root.runs++; } }
    Row {
        y: 100
        spacing: 16
        TabBarSelectorWidget { id: tabA; text: "Adresses"; isSelected: true; windowWidth: 767 }
        TabBarSelectorWidget { id: tabB; text: ""; isSelected: false; windowWidth: 767 }
    }
    UserCircleWidget { id: avatar; x: 300; y: 100; size: 28; contact: ({ alias: "" }) }
    CorvaneCheckboxGroup {
        id: group
        y: 200
        width: 300
        options: ["Sent", "Received", "Swapped"]
        controller: root.categories
        onChanged: values => root.reports.push(values)
    }

    TestCase {
        id: test
        name: "FormComponents"
        when: windowShown

        function test_disabledCaptionedButtonIgnoresTapsAndHover() {
            mouseMove(disabledButton, 28, 24);
            wait(20);
            verify(!disabledButton.model.hovered);
            compare(findChild(disabledButton, "pinkCircle").color, CorvaneTheme.secondaryBackground);
            mouseClick(findChild(disabledButton, "pinkButton"));
            compare(root.runs, 0);
            compare(findChild(disabledButton, "pinkCaption").text, "Scan");

            compare(findChild(enabledButton, "pinkCaption").text, "text");
            mouseMove(enabledButton, 28, 24);
            Polls.tryCompare(test, enabledButton.model, "hovered", true);
            Polls.tryCompare(test, findChild(enabledButton, "pinkCircle"), "color", CorvaneTheme.primary);
            mouseClick(findChild(enabledButton, "pinkButton"));
            compare(root.runs, 1);
            mouseMove(root, 590, 590);
            Polls.tryCompare(test, enabledButton.model, "hovered", false);
        }

        function test_tabsUnderlineOnlyTheSelectedOne() {
            compare(findChild(tabB, "tabCaption").text, "Opcion");
            compare(findChild(tabA, "tabUnderline").color, CorvaneTheme.primary);
            compare(findChild(tabB, "tabUnderline").color, Qt.rgba(0, 0, 0, 0));
            compare(findChild(tabA, "tabCaption").color, CorvaneTheme.primaryText);
            compare(findChild(tabB, "tabCaption").color, CorvaneTheme.secondaryText);
            compare(findChild(tabA, "tabCaption").font.pixelSize, 16);
            tabA.windowWidth = 768;
            compare(findChild(tabA, "tabCaption").font.pixelSize, 18);
        }

        function test_userCircleShowsDashAndGetsItsFillAfterTheFirstFrame() {
            compare(findChild(avatar, "userInitials").text, "-");
            compare(findChild(avatar, "userInitials").font.pixelSize, 9);
            Polls.tryVerify(test, () => avatar.model.hasBackground);
            verify(!findChild(avatar, "userPhoto").visible);
        }

        function test_checkboxOrderAndOneReportPerOutsideChange() {
            root.reports = [];
            mouseClick(findChild(group, "option_2"));
            mouseClick(findChild(group, "option_0"));
            compare(root.categories.value, ["Swapped", "Sent"]);
            compare(root.reports.length, 2);
            verify(findChild(findChild(group, "option_2"), "box").color === CorvaneTheme.primary);
            root.categories.value = ["Received"];
            compare(root.reports.length, 3);
            compare(root.reports[2], ["Received"]);
            compare(findChild(findChild(group, "option_1"), "box").color, CorvaneTheme.primary);
            compare(findChild(findChild(group, "option_0"), "box").color, Qt.rgba(0, 0, 0, 0));
        }
    }
}
