import QtQuick
import Pelko

// The "Display" chooser: the seven auto-lock delays, the current one ticked.
CorvaneView {
    id: root
    modelType: "DisplayComponentModel"
    readonly property DisplayComponentModel chooser: model
    implicitWidth: 390
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        WrapWithModel {
            width: column.width
            height: topBar.implicitHeight
            model: root.chooser ? root.chooser.topBarModel : null
            TopBarWidget {
                id: topBar
                objectName: "displayTopBar"
                width: column.width
                title: "Display"
                leftIcon: 0xF053
                leftAction: function () { CVRouter.safePop(); }
            }
        }
        Repeater {
            model: root.chooser ? root.chooser.rows : []
            ChooserCheckRow {
                required property var modelData
                objectName: "lockDelay" + modelData.seconds
                width: column.width
                label: modelData.label
                selected: modelData.selected
                onTapped: root.chooser.choose(modelData.seconds)
            }
        }
    }
}
