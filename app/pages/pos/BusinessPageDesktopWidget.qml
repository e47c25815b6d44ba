import QtQuick
import Pelko

// The desktop point-of-sale settings page: the side menu with Settings lit, the point-of-sale
// top bar, the title and the desktop settings card in the remaining height.
CVPage {
    id: page
    objectName: "businessPageDesktop"
    modelType: "BusinessPageDesktopModel"
    readonly property BusinessPageDesktopModel pos: model
    onFirstFrame: pos.refresh()

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.pos ? page.pos.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 4 }
    }

    Column {
        id: column
        x: sideMenu.width + 32
        y: 24
        width: page.width - x - 32
        spacing: 24

        WrapWithModel {
            width: column.width
            height: 72
            model: page.pos ? page.pos.topBarModel : null
            PPTopBarWidget { objectName: "posTopBar"; width: column.width; height: 72 }
        }
        CVText {
            id: title
            objectName: "businessDesktopTitle"
            ToastKeepOut.title: true
            text: "Settings"
            style: CorvaneTheme.headlineMedium
        }
        WrapWithModel {
            width: column.width
            height: card.height
            model: page.pos ? page.pos.categoriesModel : null
            PaySettingsCategoriesWidget {
                id: card
                objectName: "businessDesktopCard"
                width: column.width
                height: Math.max(200, page.height - column.y - 72 - title.height - 2 * column.spacing - 24)
                isDesktop: true
            }
        }
    }
}
