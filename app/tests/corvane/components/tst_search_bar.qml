import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400
    height: 300
    property int updates: 0

    SearchBarWidget { id: owner; width: 300; hint: "Search coin" }
    Loader {
        id: loader
        y: 60
        width: 300
        sourceComponent: wrapped
    }
    Component {
        id: wrapped
        WrapWithModel {
            model: owner.model
            updateOnChange: true
            onUpdate: root.updates++
            SearchBarWidget { objectName: "wrappedBar"; width: 300; hint: "Search" }
        }
    }

    TestCase {
        name: "SearchBar"
        when: windowShown

        function test_typingRefreshesTheEmbeddingViewOnceAndRebuildKeepsTheQuery() {
            const bar = findChild(loader.item, "wrappedBar");
            verify(bar.model === owner.model, "the handed-down model is used");
            const field = findChild(bar, "searchField");
            compare(field.placeholderText, "Search");
            mouseClick(field);
            root.updates = 0;
            for (const c of "eth") {
                keyClick(c);
                CorvaneClock.advance(30);
            }
            compare(bar.model.query, "eth");
            compare(root.updates, 0);
            CorvaneClock.advance(100);
            compare(root.updates, 1);

            const controller = bar.model.textController;
            loader.sourceComponent = null;
            loader.sourceComponent = wrapped;
            const again = findChild(loader.item, "wrappedBar");
            compare(findChild(again, "searchField").text, "eth");
            verify(again.model.textController === controller, "no second controller");
        }
    }
}
