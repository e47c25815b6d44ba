/*
 * Checks both navigations and their buttons through the models. Selection and captions are mostly
 * read from static tables and functions, while navigation, theme and timing go through shared
 * instances: the router, the theme and a clock the test moves by hand. Tests that change the
 * router or the theme therefore put them back at their end. The bottom bar and the side menu
 * number and order their entries differently, so each is checked against its own list.
 */
#include "component_host.h"

#include "corvane/components/nav_models.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace {
// Walks the whole table instead of stopping at the first match, so two entries lit for one index
// would show up as a longer list.
QStringList highlightedBottomRoutes(int selectedIndex)
{
    QStringList out;
    for (const auto &e : BottomNavModel::table())
        if (BottomNavModel::isHighlighted(e.index, selectedIndex))
            out << e.route;
    return out;
}
} // namespace

TEST(BottomNav, IndexTable)
{
    const QMap<int, QStringList> expected{
        {-1, {}},
        {0, {QStringLiteral("Home")}},
        {1, {}}, // the receive page: nothing lit
        {2, {QStringLiteral("Swap")}},
        {3, {QStringLiteral("Transactions")}},
        {4, {QStringLiteral("Contacts")}},
        {5, {QStringLiteral("Settings")}},
        {6, {}},
    };
    // Goes one past either end of the used range: -1 and 6 must light nothing, just as 1 does.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(highlightedBottomRoutes(it.key()), it.value()) << "selectedIndex " << it.key();

    QStringList order;
    for (const auto &e : BottomNavModel::table())
        order << e.route;
    EXPECT_EQ(order, (QStringList{"Home", "Swap", "Transactions", "Contacts", "Settings"}));
}

TEST(BottomNav, PressingTheCurrentEntryPushesASecondCopy)
{
    auto *router = CVRouter::instance();
    router->reset();
    BottomNavModel nav;
    nav.navigate(QStringLiteral("Swap"));
    // Taken after the first push, so the later comparison measures the second press alone.
    const int depth = router->depth();
    nav.navigate(QStringLiteral("Swap"));
    EXPECT_EQ(router->depth(), depth + 1);
    EXPECT_EQ(router->topRouteName(), QStringLiteral("Swap"));
    router->reset();
}

TEST(SideMenu, SelectionAndRoutesDifferFromTheBottomBar)
{
    QStringList routes;
    for (const auto &e : SideMenuModel::table()) {
        routes << e.route;
        // Comparing two booleans catches both a missing and an extra selection. Index 4 is
        // Settings here, but Contacts in the bottom bar.
        EXPECT_EQ(SideMenuModel::isSelected(e.index, 4), e.caption == QStringLiteral("Settings"));
    }
    EXPECT_EQ(routes, (QStringList{"HomeDesktop", "TransactionsDesktop", "SwapDesktop", "ContactsDesktop",
                                   "SettingsDesktop"}));
}

TEST(SideMenu, HoverWidensAllButtonsAndFadesCaptionsInAfter110ms)
{
    ComponentHost<SideMenuModel> host(QStringLiteral("SideMenuWidget"));
    auto *clock = CorvaneClock::instance();
    QList<GradientIconButtonModel *> buttons;
    for (int i = 0; i < SideMenuModel::kButtons; ++i) {
        ASSERT_NE(host.model->buttonModel(i), nullptr);
        buttons << host.model->buttonModel(i);
    }
    // A set drops duplicates, so its size falls short if two positions share one button model.
    EXPECT_EQ(QSet<GradientIconButtonModel *>(buttons.begin(), buttons.end()).size(), SideMenuModel::kButtons);
    EXPECT_EQ(GradientIconButtonModel::buttonWidth(false), 48);
    EXPECT_EQ(GradientIconButtonModel::buttonWidth(true), 152);

    host.model->setMenuHovered(true);
    for (auto *b : buttons) {
        EXPECT_TRUE(b->showText());
        EXPECT_FALSE(b->captionOpaque());
    }
    // 109 ms and then 1 ms more pin the delay to exactly 110 ms.
    clock->advance(109);
    EXPECT_FALSE(buttons[0]->captionOpaque());
    clock->advance(1);
    for (auto *b : buttons)
        EXPECT_TRUE(b->captionOpaque());

    // Leaving while a caption is still waiting removes it at once; the fade does not come later.
    host.model->setMenuHovered(false);
    host.model->setMenuHovered(true);
    // Stops 60 ms into the 110 ms delay, so the fade is still pending when the pointer leaves.
    clock->advance(60);
    host.model->setMenuHovered(false);
    for (auto *b : buttons) {
        EXPECT_FALSE(b->showText());
        EXPECT_FALSE(b->captionOpaque());
    }
    // Far beyond the delay: a fade left pending from the cut-short hover would have fired by now.
    clock->advance(500);
    EXPECT_FALSE(buttons[5]->captionOpaque());

    host.model->disposeModel();
    EXPECT_TRUE(buttons[0]->isDisposed());
}

TEST(GradientIconButton, HoverFillOnlyOnAnUnselectedButtonAndEmptyCaptionReadsHome)
{
    GradientIconButtonModel b;
    b.setHovered(true);
    EXPECT_TRUE(b.showsHoverFill(false));
    EXPECT_FALSE(b.showsHoverFill(true));
    EXPECT_EQ(GradientIconButtonModel::caption(QString()), QStringLiteral("Home"));
    EXPECT_EQ(GradientIconButtonModel::caption(QStringLiteral("Swap")), QStringLiteral("Swap"));
}

TEST(SideMenu, ThemeButtonNamesTheModeInForceAndStoresTheOther)
{
    std::optional<bool> stored;
    auto *theme = CorvaneTheme::instance();
    theme->initialize({[&](const QString &) { return stored; },
                       [&](const QString &, bool v) { stored = v; },
                       [&](const QString &) { stored.reset(); }});
    SideMenuModel menu;
    struct Case
    {
        bool platformDark;
        const char *caption;
        bool storedDark;
    };
    for (const Case c : {Case{false, "Light mode", true}, Case{true, "Dark mode", false}}) {
        // The toggle of the previous case left an explicit mode behind; going back to System lets
        // the platform's setting decide again.
        theme->setThemeMode(CorvaneTheme::System);
        theme->setSystemDark(c.platformDark);
        EXPECT_EQ(menu.themeCaption(), QString::fromLatin1(c.caption));
        menu.toggleTheme();
        ASSERT_TRUE(stored.has_value());
        // With a light platform the caption reads "Light mode" and the press stores true, so the
        // caption names the current state, not the press's effect.
        EXPECT_EQ(*stored, c.storedDark);
        EXPECT_EQ(theme->isDark(), c.storedDark);
    }
    // The callbacks capture the local variable by reference, so an empty store replaces them
    // before the test ends; setting the light mode afterwards then no longer reaches it.
    theme->initialize(CorvaneTheme::Store{});
    theme->setSystemDark(false);
    theme->setThemeMode(CorvaneTheme::Light);
}
