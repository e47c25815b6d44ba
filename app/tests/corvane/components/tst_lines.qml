import QtQuick
import QtTest
import Pelko

Item {
    width: 400
    height: 400

    ErrorLineWidget { id: errorEmpty; text: "" }
    ErrorLineWidget { id: errorText; y: 30; text: "Passwords don't match" }
    WarningWidget { id: warningEmpty; y: 60; width: 360 }
    WarningWidget { id: warningText; y: 160; width: 360; text: "The entered address isn't valid" }
    EmptyListWidget { id: empty; y: 260; width: 400; height: 100; text: ""; alignTop: true }
    AlertSnackBarWidget {
        id: toast
        y: 300
        width: 300
        title: ""
        description: "Sent"
        showViewDetails: false
        showErrorIcon: true
        showSuccessIcon: true
    }

    TestCase {
        name: "MessageLines"
        when: windowShown

        function test_texts() {
            compare(findChild(errorEmpty, "errorLineText").text, "Error.");
            compare(findChild(errorText, "errorLineText").text, "Passwords don't match");
            compare(findChild(warningEmpty, "warningText").text,
                    "Send only Bitcoin (BTC) assets to this address. Assets from another network will be lost forever.");
            compare(findChild(warningText, "warningText").text, "The entered address isn't valid");
            compare(findChild(empty, "emptyListText").y, 24, "top-aligned under its spacing");
            compare(findChild(toast, "toastTitle").text, "Title");
            verify(findChild(toast, "successMark").visible);
            verify(!findChild(toast, "errorMark").visible, "the success mark wins");
            compare(findChild(toast, "toastDescription").text, "Sent");
        }

        function test_warningIconFollowsTheThemeButTheBoxDoesNot() {
            CorvaneTheme.themeMode = CorvaneTheme.Dark;
            compare(warningEmpty.backgroundColor, Qt.color("#34E3C839"));
            compare(CorvaneTheme.warning, Qt.color("#FFE3C839"));
            CorvaneTheme.themeMode = CorvaneTheme.Light;
            compare(warningEmpty.backgroundColor, Qt.color("#34E3C839"));
            compare(CorvaneTheme.warning, Qt.color("#FFE3BE3B"));
        }
    }
}
