import QtQuick
import Pelko

// The chain multi-select of the history filter: an optional header, a search field and the
// offered chains, each ticked when the filter holds it. In the phone sheet (`filterOwner` set) it
// edits the filter dialog's record and its back arrow closes the sheet.
CorvaneView {
    id: root
    modelType: "SelectTokensModel"
    property string title
    property string searchHint
    property bool showTopBar: false
    property QtObject filterOwner: null
    property bool sheetDraggable: false
    readonly property SelectTokensModel tokens: model
    readonly property int rev: tokens ? tokens.revision : 0
    implicitWidth: 280
    // The phone sheet takes 80 % of the window's height.
    implicitHeight: filterOwner ? Window.height * 0.8 : 480

    onTokensChanged: if (tokens && filterOwner) tokens.attachToDialog(filterOwner)
    Component.onCompleted: if (tokens && filterOwner) tokens.attachToDialog(filterOwner)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.filterOwner ? CorvaneTheme.primaryBackground : CorvaneTheme.secondaryBackground
    }

    Column {
        id: top
        width: root.width
        Item { width: 1; height: root.showTopBar ? 8 : 12 }
        WrapWithModel {
            visible: root.showTopBar
            width: parent.width
            height: visible ? implicitHeight : 0
            model: root.tokens ? root.tokens.topBarModel : null
            TopBarWidget {
                objectName: "tokensHeader"
                leftIcon: 0xF053
                leftAction: function () { CVRouter.closeFor(root); }
                title: root.title
            }
        }
        Item {
            width: parent.width
            height: search.height + 12
            WrapWithModel {
                id: search
                x: 12
                width: parent.width - 24
                model: root.tokens ? root.tokens.searchBarModel : null
                updateOnChange: true
                onUpdate: root.tokens.refresh()
                SearchBarWidget { objectName: "tokensSearch"; hint: root.searchHint }
            }
        }
        Rectangle { width: parent.width; height: 1; color: CorvaneTheme.lineColor }
    }

    ListView {
        id: list
        objectName: "tokensList"
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: root.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.tokens ? (root.rev, root.tokens.chains) : []
        delegate: SelectCoinItemWidget {
            required property var modelData
            objectName: "tokenRow_" + root.tokens.keyOf(modelData)
            width: ListView.view ? ListView.view.width : 280
            chain: modelData
            isSelected: (root.rev, root.tokens.isSelected(modelData))
            TapHandler { onTapped: root.tokens.toggle(parent.modelData) }
        }
    }
}
