/*
 * Checks the placeholder page in a real window and its route-to-entry lookups on their own. For
 * the window test, chosen routes are pointed at the placeholder's QML and get their own pages back
 * afterwards. Clicks then go through the shared router, which shows that the header and both
 * navigations lead where they should.
 */
#include "ui_harness.h"

#include "corvane/nav/router.h"
#include "corvane/model/corvane_view.h"
#include "placeholder_model.h"

#include <gtest/gtest.h>

namespace {
// A page of the test tree stands in for the routes' own pages for the length of a test.
struct PlaceholderRoutes
{
    // Each name must be an existing route, since the lookup's result is dereferenced directly, and
    // must appear once: a repeat would save the placeholder's address as the page to restore.
    explicit PlaceholderRoutes(const QStringList &names)
    {
        CorvaneView::registerModelType("PlaceholderModel", [] { return new PlaceholderModel; });
        for (const QString &name : names) {
            // The old address has to be saved before the next statement overwrites it.
            saved.append({name, findRouteByName(name)->page});
            setRoutePage(name, QUrl::fromLocalFile(QStringLiteral(PELKO_COMPONENTS_TEST_DIR "/PlaceholderPage.qml")));
        }
    }
    ~PlaceholderRoutes()
    {
        for (const auto &[name, page] : saved)
            setRoutePage(name, page);
    }
    QList<std::pair<QString, QUrl>> saved;
};
} // namespace

TEST(PlaceholderPage, PhoneShowsHeaderAndBottomBarDesktopShowsTheSideMenu)
{
    // Declared outside both blocks, so the routes get their pages back only after each harness is
    // gone.
    const PlaceholderRoutes routes({QStringLiteral("Contacts"), QStringLiteral("ContactsDesktop"),
                                    QStringLiteral("SwapDesktop")});
    {
        UiHarness h;
        ASSERT_TRUE(h.mountRoute(QStringLiteral("Contacts"), 390, 844));
        ASSERT_TRUE(h.waitFor(QStringLiteral("placeholder_Contacts")));
        EXPECT_TRUE(h.find(QStringLiteral("topBar")));
        EXPECT_TRUE(h.find(QStringLiteral("bottomNav")));
        EXPECT_FALSE(h.find(QStringLiteral("sideMenu")));
        ASSERT_TRUE(h.click(QStringLiteral("bottomNav_Transactions")));
        // Transactions is not among the replaced routes, so its own page appears here.
        EXPECT_TRUE(h.waitFor(QStringLiteral("transactionsPage")));
        // A pushed placeholder's header goes back.
        CVRouter::instance()->pushNamed(QStringLiteral("Contacts"));
        h.advance(400);
        ASSERT_TRUE(h.click(QStringLiteral("topBarLeft")));
        h.advance(400);
        EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("Transactions"));
    }
    {
        // A harness of its own, built after the phone's has been destroyed at the end of its
        // block.
        UiHarness h;
        ASSERT_TRUE(h.mountRoute(QStringLiteral("ContactsDesktop"), 1280, 800));
        ASSERT_TRUE(h.waitFor(QStringLiteral("placeholder_ContactsDesktop")));
        EXPECT_TRUE(h.find(QStringLiteral("sideMenu")));
        EXPECT_FALSE(h.find(QStringLiteral("bottomNav")));
        ASSERT_TRUE(h.click(QStringLiteral("sideMenu_SwapDesktop")));
        EXPECT_TRUE(h.waitFor(QStringLiteral("placeholder_SwapDesktop")));
    }
}

TEST(PlaceholderPage, SectionIndexesOfBothNavigations)
{
    struct Case
    {
        const char *route;
        int bottom, side;
    };
    // Covers exact matches and both fallbacks: "TransactionsDesktop" gives 3 with its suffix cut
    // and 1 as it stands, "ContactDetails" gives 4 as it stands and 3 with the suffix added.
    // "Load" is in neither table in either form.
    for (const Case c : {Case{"Home", 0, 0}, Case{"HomeDesktop", 0, 0}, Case{"ShareAddress", 1, -1},
                         Case{"Network", 2, -1}, Case{"TransactionsDesktop", 3, 1}, Case{"ContactDetails", 4, 3},
                         Case{"SettingsDesktop", 5, 4}, Case{"DeleteData", 5, 4},
                         Case{"BusinessPageDesktop", -1, 4}, Case{"Load", -1, -1}}) {
        EXPECT_EQ(PlaceholderModel::bottomNavIndex(QString::fromLatin1(c.route)), c.bottom) << c.route;
        EXPECT_EQ(PlaceholderModel::sideMenuIndex(QString::fromLatin1(c.route)), c.side) << c.route;
    }
}
