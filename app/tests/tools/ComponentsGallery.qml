import QtQuick
import Pelko

// Every shared component on one page, for the screenshot tool ("gallery").
CVPage {
    id: page
    objectName: "componentsGallery"
    readonly property bool wide: CVUtil.isWide(width)
    property FormFieldController categories: FormFieldController { value: ["Received", "Swapped"] }

    SideMenuWidget {
        id: menu
        visible: page.wide
        height: page.height
        selectedIndex: 0
    }
    Flickable {
        x: page.wide ? menu.width : 0
        width: page.width - x
        height: page.wide ? page.height : page.height - bottomNav.height
        contentHeight: column.height + 32
        clip: true
        Column {
            id: column
            x: 16
            y: page.wide ? 24 : 16
            width: parent.width - 32
            spacing: 16
            TopUserWidget { width: parent.width; currentWalletInfo: walletStandIn }
            TopBarWidget { width: parent.width; title: "Send"; leftIcon: 0xF053; rightIcon: 0xF00D }
            TopBarWidget { width: parent.width; title: "" }
            TopBarDesktopWidget { title: "Contact" }
            SearchBarWidget { width: Math.min(parent.width, 420); hint: "Search coin" }
            Row {
                spacing: 16
                PinkBtnWTextWidget { text: "Send"; icon: 0xF060 }
                PinkBtnWTextWidget { text: "Receive"; icon: 0xF053 }
                PinkBtnWTextWidget { text: ""; icon: 0xE902 }
                PinkBtnWTextWidget { text: "Scan"; icon: 0xE8B6; enabled: false }
            }
            Row {
                spacing: 24
                TabBarSelectorWidget { text: "Adresses"; isSelected: true }
                TabBarSelectorWidget { text: "Movements"; isSelected: false }
                TabBarSelectorWidget { text: ""; isSelected: false }
            }
            Row {
                spacing: 12
                UserCircleWidget { size: 28; contact: ({ alias: "Main Savings" }) }
                UserCircleWidget { size: 48; contact: ({ alias: "alpha" }); isSelected: true }
                UserCircleWidget { size: 80; contact: ({ alias: "" }); isSelected: true }
                UserCircleWidget { size: 124; contact: ({ alias: "Zoe Quinn" }); isSelected: true }
            }
            CorvaneCheckboxGroup {
                width: 240
                options: ["Sent", "Received", "Swapped"]
                controller: page.categories
                activeColor: "#FFF02A5F"
                checkColor: "#00FFFFFF"
                checkboxBorderColor: "#FFF02A5F"
                textStyle: CorvaneTheme.bodyMedium
                unselectedTextStyle: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
        }
    }
    // The alias stand-in reads the application state; the gallery shows a sample alias instead.
    Component {
        id: walletStandIn
        CVText { text: "Main wallet"; style: CorvaneTheme.bodyLarge }
    }
    BottomNavWidget {
        id: bottomNav
        visible: !page.wide
        y: page.height - height
        width: page.width
        selectedIndex: 4
    }
}
