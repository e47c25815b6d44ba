import QtQuick
import QtTest
import Pelko
import "../polls.js" as Polls

Item {
    id: root
    width: 900
    height: 700

    SideMenuWidget { id: menu; height: 600; selectedIndex: 4 }
    BottomNavWidget { id: bar; x: 300; y: 600; width: 390; selectedIndex: 1 }

    TestCase {
        id: test
        name: "Navigation"
        when: windowShown

        function buttons() {
            return ["HomeDesktop", "TransactionsDesktop", "SwapDesktop", "ContactsDesktop", "SettingsDesktop"]
                .map(r => findChild(menu, "sideMenu_" + r)).concat([findChild(menu, "sideMenuTheme")]);
        }

        function test_sideMenuOpensWhileHoveredAndCaptionsFadeInLater() {
            const all = buttons();
            all.forEach(b => compare(b.width, 48));
            mouseMove(menu, 30, 400);
            Polls.tryCompare(test, menu.model, "menuHovered", true);
            all.forEach(b => Polls.tryCompare(test, b, "width", 152));
            const caption = findChild(all[0], "menuCaption");
            verify(caption.visible);
            compare(caption.opacity, 0, "transparent for the first 110 ms");
            CorvaneClock.advance(110);
            Polls.tryCompare(test, caption, "opacity", 1);
            compare(findChild(all[5], "menuCaption").text, CorvaneTheme.dark ? "Dark mode" : "Light mode");

            mouseMove(root, 850, 650);
            Polls.tryCompare(test, menu.model, "menuHovered", false);
            verify(!caption.visible, "captions go at once");
            all.forEach(b => Polls.tryCompare(test, b, "width", 48));
        }

        function test_selectedIndexLightsOneEntryNeverTheThemeButton() {
            const all = buttons();
            for (let i = 0; i < all.length; ++i)
                compare(all[i].isSelected, i === 4, "entry " + i);
            menu.selectedIndex = 5;
            verify(!all[5].isSelected);
            menu.selectedIndex = 4;
        }

        function test_bottomBarIndexOneLightsNothingAndPressPushesTheRoute() {
            const routes = ["Home", "Swap", "Transactions", "Contacts", "Settings"];
            for (const r of routes)
                compare(findChild(bar, "bottomNav_" + r).iconColor, CorvaneTheme.secondaryText, r);
            bar.selectedIndex = 3;
            compare(findChild(bar, "bottomNav_Transactions").iconColor, CorvaneTheme.primary);
            const depth = CVRouter.depth;
            mouseClick(findChild(bar, "bottomNav_Swap"));
            mouseClick(findChild(bar, "bottomNav_Swap"));
            compare(CVRouter.depth, depth + 2, "the page shown is pushed again");
            bar.selectedIndex = 1;
        }
    }
}
