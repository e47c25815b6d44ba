import QtQuick
import Pelko

// The network filter page: a grid of network tiles and, once a tile is chosen, the coin rows of
// which one can be ticked; "Reset Filters" clears both. The search field filters nothing.
CVPage {
    id: page
    objectName: "networkPage"
    modelType: "NetworkModel"
    readonly property NetworkModel net: model
    readonly property int networkIndex: net ? net.networkIndex : -1
    readonly property int coinIndex: net ? net.coinIndex : -1
    onFirstFrame: net.refresh()

    Flickable {
        id: flick
        objectName: "networkScroll"
        width: page.width
        height: bottomNav.y
        contentWidth: width
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(500, page.width - 32)
            x: (page.width - width) / 2
            spacing: 16

            Item { width: 1; height: 8 }
            WrapWithModel {
                width: column.width
                height: header.implicitHeight
                model: page.net ? page.net.topBarModel : null
                TopBarWidget {
                    id: header
                    objectName: "networkHeader"
                    leftIcon: 0xF053
                    leftAction: function () { CVRouter.safePop(); }
                    title: "Network"
                }
            }
            Item {
                width: column.width
                height: reset.implicitHeight
                CVText {
                    id: reset
                    objectName: "networkReset"
                    anchors.right: parent.right
                    text: "Reset Filters"
                    style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.net.resetFilters()
                    }
                }
            }
            Flickable {
                id: grid
                objectName: "networkGrid"
                width: column.width
                height: 180
                contentWidth: width
                contentHeight: tiles.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                readonly property real tileSize: (width - 4 * 25) / 5
                Grid {
                    id: tiles
                    width: grid.width
                    columns: 5
                    columnSpacing: 25
                    rowSpacing: 8
                    Repeater {
                        model: page.net ? page.net.entryCount : 0
                        delegate: Rectangle {
                            required property int index
                            objectName: "networkTile" + index
                            readonly property bool chosen: index === page.networkIndex
                            width: grid.tileSize
                            height: grid.tileSize
                            radius: 16
                            color: "transparent"
                            border.width: 1
                            border.color: chosen ? CorvaneTheme.primary : CorvaneTheme.lineColor
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.net.tapNetwork(parent.index)
                            }
                        }
                    }
                }
            }
            WrapWithModel {
                width: column.width
                height: 36
                model: page.net ? page.net.searchBarModel : null
                SearchBarWidget {
                    objectName: "networkSearch"
                    width: column.width
                    hint: "Search coin"
                }
            }
            Rectangle { width: column.width; height: 1; color: CorvaneTheme.lineColor }
            Column {
                objectName: "networkCoins"
                width: column.width
                visible: page.networkIndex >= 0
                Repeater {
                    model: page.networkIndex >= 0 ? page.net.entryCount : 0
                    delegate: Item {
                        id: row
                        required property int index
                        objectName: "networkCoin" + index
                        width: column.width
                        height: item.implicitHeight
                        NetItemWidget {
                            id: item
                            width: row.width
                            isSelected: row.index === page.coinIndex
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.net.tapCoin(row.index)
                        }
                    }
                }
            }
        }
    }

    WrapWithModel {
        id: bottomNav
        y: page.height - height
        width: page.width
        model: page.net ? page.net.bottomNavModel : null
        BottomNavWidget {
            objectName: "bottomNav"
            selectedIndex: 2
        }
    }
}
