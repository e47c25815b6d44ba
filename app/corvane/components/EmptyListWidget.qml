import QtQuick
import Pelko

// The grey line shown in place of an empty list.
CorvaneView {
    id: root
    modelType: "EmptyListModel"
    property string text
    property int spacing: 24
    property bool alignTop: false
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + spacing

    CVText {
        id: label
        objectName: "emptyListText"
        text: root.text
        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.alignTop ? root.spacing : Math.max(root.spacing, (root.height - height + root.spacing) / 2)
    }
}
