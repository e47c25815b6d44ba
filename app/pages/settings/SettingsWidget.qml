import QtQuick
import Pelko

// The phone settings page: the hub above the bottom navigation with Settings selected.
CVPage {
    id: page
    objectName: "settingsPage"
    modelType: "SettingsModel"
    readonly property SettingsModel settings: model
    onFirstFrame: refresh()

    WrapWithModel {
        id: hub
        width: page.width
        height: bottomNav.y
        model: page.settings ? page.settings.settingsComponentModel : null
        onUpdate: page.refresh()
        SettingsComponentWidget { width: page.width; height: bottomNav.y; horizontalPadding: 16 }
    }
    WrapWithModel {
        id: bottomNav
        y: page.height - height
        width: page.width
        model: page.settings ? page.settings.bottomNavModel : null
        onUpdate: page.refresh()
        BottomNavWidget { objectName: "bottomNav"; width: page.width; selectedIndex: 5 }
    }
}
