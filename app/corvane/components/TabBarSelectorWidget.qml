import QtQuick
import Pelko

// One text tab; the selected one carries a 2-pixel underline in the highlight colour.
CorvaneView {
    id: root
    modelType: "TabBarSelectorModel"
    property string text
    property bool isSelected: false
    // Tapping the tab; the embedding view changes its selection in the handler.
    signal tap()
    property real windowWidth: Window.width
    readonly property TabBarSelectorModel tab: model
    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight + 2

    Rectangle {
        anchors.fill: parent
        color: CorvaneTheme.primaryBackground
    }
    Rectangle {
        objectName: "tabUnderline"
        y: root.height - 2
        width: root.width
        height: 2
        color: root.isSelected ? CorvaneTheme.primary : "transparent"
    }
    CVText {
        id: caption
        objectName: "tabCaption"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.tab ? root.tab.caption(root.text) : ""
        style: CorvaneTheme.override(CorvaneTheme.titleSmall, root.isSelected
            ? { fontSize: root.tab ? root.tab.fontSize(root.windowWidth) : 16 }
            : { fontSize: root.tab ? root.tab.fontSize(root.windowWidth) : 16, color: CorvaneTheme.secondaryText, fontWeight: 400 })
    }
    TapHandler { onTapped: root.tap() }
}
