import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400
    height: 300

    Column {
        id: column
        width: root.width - 40
        WrapWithModel {
            id: bound
            width: column.width
            Item { objectName: "boundChild"; width: column.width - 10; implicitHeight: 20 }
        }
        WrapWithModel {
            id: free
            width: column.width
            Item { objectName: "freeChild"; implicitHeight: 20 }
        }
    }

    TestCase {
        name: "WrapSizing"
        when: windowShown

        function test_aChildBindingItsOwnWidthKeepsItAndAnUnboundChildTakesTheWrappersWidth() {
            const boundChild = findChild(bound, "boundChild");
            const freeChild = findChild(free, "freeChild");
            compare(boundChild.width, 350);
            compare(freeChild.width, 360);
            // One change reaching the wrapper and the child's own binding in the same pass.
            root.width = 300;
            compare(boundChild.width, 250);
            compare(freeChild.width, 260);
            compare(bound.implicitHeight, 20);
        }
    }
}
