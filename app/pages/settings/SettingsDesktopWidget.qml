import QtQuick
import Pelko

// The desktop settings page: the side menu with Settings selected beside the hub.
CVPage {
    id: page
    objectName: "settingsDesktopPage"
    modelType: "SettingsDesktopModel"
    readonly property SettingsDesktopModel settings: model
    onFirstFrame: refresh()

    WrapWithModel {
        id: sideMenu
        height: page.height
        model: page.settings ? page.settings.sideMenuModel : null
        onUpdate: page.refresh()
        SideMenuWidget { objectName: "sideMenu"; height: page.height; selectedIndex: 4 }
    }
    WrapWithModel {
        x: sideMenu.width
        width: page.width - x
        height: page.height
        model: page.settings ? page.settings.settingsComponentModel : null
        onUpdate: page.refresh()
        SettingsComponentWidget { width: page.width - sideMenu.width; height: page.height; horizontalPadding: 24 }
    }
}
