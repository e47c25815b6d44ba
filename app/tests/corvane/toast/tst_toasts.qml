import QtQuick
import QtTest
import Pelko
import "../polls.js" as Polls

Item {
    id: root
    width: 400
    height: 400

    property int detailsRuns: 0

    AlertSnackBarWidget {
        id: withLink
        width: 300
        title: "Transaction successful!"
        description: "Sent <b>"
        showViewDetails: true
        viewDetailsAction: function () { detailsRuns += 1; }
    }
    AlertSnackBarWidget {
        id: withoutLink
        y: 120
        width: 300
        title: "Failure!"
        description: "Insufficient funds"
        showViewDetails: false
        viewDetailsAction: function () { detailsRuns += 100; }
    }
    LoadingSnackBarWidget { id: loading; y: 220; width: 300 }
    NoInternetNotification { id: notice; y: 300; width: 400 }

    TestCase {
        id: test
        name: "Toasts"
        when: windowShown

        // The first point of `text` whose link is `link`, scanning its lines; null when none.
        function linkPoint(text, link) {
            for (let y = 2; y < text.height; y += 3)
                for (let x = 0; x < text.width; x += 2)
                    if (text.linkAt(x, y) === link)
                        return Qt.point(x + 2, y);
            return null;
        }

        function test_fixedTexts() {
            compare(findChild(loading, "loadingText").text, "Loading data");
            compare(findChild(notice, "noInternetText").text, "No internet connection");
        }

        function test_viewDetailsLinkOnlyWithItsFlag() {
            const shown = findChild(withLink, "toastDescription");
            verify(shown.text.indexOf(">View details<") > 0, shown.text);
            verify(shown.text.indexOf("Sent &lt;b&gt;") === 0, "the description itself stays plain text");
            verify(linkPoint(shown, "details") !== null);

            const hidden = findChild(withoutLink, "toastDescription");
            compare(hidden.text, "Insufficient funds");
            verify(hidden.text.indexOf("View details") < 0);
            compare(linkPoint(hidden, "details"), null);
        }

        function test_tappingTheLinkRunsItsAction() {
            detailsRuns = 0;
            const text = findChild(withLink, "toastDescription");
            const p = linkPoint(text, "details");
            verify(p !== null);
            mouseClick(text, 2, 2); // on the description, not the link
            compare(detailsRuns, 0);
            mouseClick(text, p.x, p.y);
            Polls.tryCompare(test, root, "detailsRuns", 1);
            const other = findChild(withoutLink, "toastDescription");
            mouseClick(other, other.width - 4, other.height / 2);
            compare(detailsRuns, 1, "no link, no action");
        }
    }
}
