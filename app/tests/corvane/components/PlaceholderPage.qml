import QtQuick
import Pelko

// Stands in for a route's screen in tests, read from the source tree: the page header and the
// navigation of the main pages around the route's name and its parameters. Wide windows get the
// side menu, narrow ones the header and the bottom bar.
CVPage {
    id: page
    objectName: "placeholder_" + routeName
    modelType: "PlaceholderModel"
    readonly property var placeholder: model
    readonly property bool wide: CVUtil.isWide(width)

    WrapWithModel {
        id: sideMenu
        visible: page.wide
        height: page.height
        model: page.placeholder ? page.placeholder.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget {
            objectName: "sideMenu"
            height: page.height
            selectedIndex: page.placeholder ? page.placeholder.sideMenuIndex(page.routeName) : -1
        }
    }
    WrapWithModel {
        id: topBar
        visible: !page.wide
        y: 16
        width: page.width
        model: page.placeholder ? page.placeholder.topBarModel : null
        onUpdate: page.refresh()
        TopBarWidget {
            objectName: "topBar"
            title: page.routeName
            leftIcon: CVRouter.depth > 2 ? 0xF053 : 0
            leftAction: function () { CVRouter.safePop(); }
        }
    }
    WrapWithModel {
        id: bottomNav
        visible: !page.wide
        y: page.height - height
        width: page.width
        model: page.placeholder ? page.placeholder.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget {
            objectName: "bottomNav"
            selectedIndex: page.placeholder ? page.placeholder.bottomNavIndex(page.routeName) : -1
        }
    }

    Item {
        id: content
        x: page.wide ? sideMenu.width : 0
        y: page.wide ? 0 : topBar.y + topBar.height
        width: page.width - x
        height: (page.wide ? page.height : bottomNav.y) - y

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            spacing: 12
            CVText {
                objectName: "placeholderTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.routeName
                style: CorvaneTheme.headlineMedium
            }
            CVText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "This screen is coming soon."
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            Repeater {
                model: Object.keys(page.routeParams || {})
                delegate: CVText {
                    required property string modelData
                    objectName: "param_" + modelData
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    text: {
                        const v = page.routeParams[modelData];
                        return modelData + ": " + (typeof v === "string" ? v : JSON.stringify(v));
                    }
                    style: CorvaneTheme.bodyMedium
                }
            }
            Item { width: 1; height: 8 }
            CVButtonWidget {
                objectName: "backButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: CVRouter.depth > 2
                text: "Back"
                options: CVButtonOptions {
                    height: 40; borderRadius: 12; paddingLeft: 20; paddingRight: 20
                    textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                }
                action: function () { CVRouter.safePop(); }
            }
        }
    }

    // The wallet entry points: the connect element at the top right of desktop pages, the
    // current-wallet button at the top right of phone pages.
    ConnectOrWalletInfoWidget {
        visible: page.wide
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: 24
        isTransactionDesktopPage: page.routeName === "TransactionsDesktop"
        isSwapPage: page.routeName === "SwapDesktop"
    }
    CurrentWalletInfoWidget {
        visible: !page.wide
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 16
    }
}
