/*
 * Loads the picker's QML into a window and checks what is drawn, finding items by object name in
 * the visual tree. Input goes in through the picker's model or the application state, and settle()
 * must run before the items are read so that bindings and rows can catch up. The fixture puts the
 * clock on manual time and replaces the current wallet and unlocked flag, undoing all of it in
 * TearDown. The final test builds the desktop dialog by itself and measures its layout.
 */
#include "app_state.h"
#include "coin_fixtures.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/timer/corvane_clock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {
// Depth first, returning the first match or null. It walks childItems() and not QObject children,
// so items a list view creates are found as well. Hidden items match too, which is why shown()
// also asks for visibility.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = findItem(child, name))
            return hit;
    return nullptr;
}

void settle()
{
    // Handling one event can post others, so a single pass may stop halfway. The passes wait for
    // no real time: a delay on the manual clock still needs advance().
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The picker view in a window, over the seeded coins and a wallet with balances on them.
struct PickerView : ::testing::Test
{
    void SetUp() override
    {
        CorvaneClock::useManualTime(true);
        auto *state = CVAppState::instance();
        savedWallet = state->currentWallet();
        savedUnlocked = state->isUnlocked();
        const auto coins = offeredCoins();
        // Balances go by position, so Bitcoin, third among the offered coins, gets 3 and leads the
        // descending list.
        state->setCurrentWallet(walletFixture(coins, {1, 2, 3}));
        state->setIsUnlocked(true);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Pelko\n"
                          "SelectCoinWidget { width: 390; height: 700; title: \"Select asset\"; searchHint: \"Search asset\" }",
                          QUrl(QStringLiteral("qrc:/Pelko/picker_test.qml")));
        // `chains` is handed over at creation, so it is set before the component completes. The
        // caller owns the created object; a failed creation gives null, and errorString() says
        // why.
        view = qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("chains"), QVariant::fromValue(coins)}}));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        window.resize(390, 700);
        // This sets the visual parent and not the owner, so the window will not delete the view.
        view->setParentItem(window.contentItem());
        window.show();
        settle();
        // Read from the view's own property, so the tests drive the same instance that the drawn
        // items use.
        picker = qobject_cast<SelectCoinModel *>(view->property("model").value<QObject *>());
        ASSERT_TRUE(picker);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp. The view is then possibly null, and
        // deleting null does nothing.
        delete view;
        auto *state = CVAppState::instance();
        state->setCurrentWallet(savedWallet);
        state->setIsUnlocked(savedUnlocked);
        CorvaneClock::useManualTime(false);
    }
    // An item that does not exist counts as not shown. isVisible() is also false when an ancestor
    // is hidden.
    bool shown(const QString &name) { return findItem(view, name) && findItem(view, name)->isVisible(); }
    void type(const QString &text)
    {
        picker->searchBarModel()->textEdited(text);
        CorvaneClock::instance()->advance(100); // the search field's own delay
        settle();
    }

    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *view = nullptr;
    SelectCoinModel *picker = nullptr;
    WalletStructPtr savedWallet;
    bool savedUnlocked = false;
};
} // namespace

TEST_F(PickerView, TypingFiltersThroughTheSearchFieldAndAnInvalidPatternShowsTheEmptyLine)
{
    EXPECT_EQ(picker->coins()->count(), 16);
    EXPECT_TRUE(shown(QStringLiteral("pickerDivider")));
    EXPECT_FALSE(shown(QStringLiteral("pickerEmpty")));
    type(QStringLiteral("ETH"));
    EXPECT_EQ(picker->coins()->count(), 3); // Ethereum, Ethereum (Arbitrum), Tether
    type(QStringLiteral("("));
    EXPECT_EQ(picker->coins()->count(), 0);
    // The model has no rows now, and the view swaps the divider for the empty line.
    EXPECT_TRUE(shown(QStringLiteral("pickerEmpty")));
    EXPECT_FALSE(shown(QStringLiteral("pickerDivider")));
    auto *empty = findItem(view, QStringLiteral("emptyListText"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->property("text").toString(), QStringLiteral("No assets available."));
}

TEST_F(PickerView, BalanceHeaderOnlyWhileUnlockedAndItsTapFlipsTheArrow)
{
    EXPECT_TRUE(shown(QStringLiteral("balanceHeader")));
    auto *arrow = findItem(view, QStringLiteral("balanceArrow"));
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->property("glyph").toInt(), 0xE90B);
    picker->flipSort();
    settle();
    EXPECT_EQ(arrow->property("glyph").toInt(), 0xE90C);
    // Locking goes through update() so that the open view is notified; the header must go without
    // the picker being rebuilt by hand.
    CVAppState::instance()->update([] { CVAppState::instance()->setIsUnlocked(false); });
    settle();
    EXPECT_FALSE(shown(QStringLiteral("balanceHeader")));
}

TEST_F(PickerView, ABalanceRefreshShowsTheNewBalanceInTheRow)
{
    // Row 0 of the 16 unfiltered rows; the number of coins is part of the name, so offering
    // another coin changes this key.
    auto *row = findItem(view, QStringLiteral("Key8p3_0_of_16"));
    ASSERT_TRUE(row);
    auto *balance = findItem(row, QStringLiteral("coinBalance"));
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->property("text").toString(), QStringLiteral("3.0")); // Bitcoin holds the most
    CVAppState::instance()->update([] {
        // Index 2 is Bitcoin's account. Going from 3 to 7.25 keeps it on top, so the row does not
        // move. `balance` was looked up before the refresh and is read after it, so the row item
        // has to be updated in place and not replaced.
        CVAppState::instance()->currentWallet()->accounts()[2]->setBalance(7.25);
    });
    settle();
    EXPECT_EQ(balance->property("text").toString(), QStringLiteral("7.25"));
}

TEST(PickerDialog, TheListEndsAboveTheCardsRoundedFoot)
{
    const auto coins = offeredCoins();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Pelko\n"
                      "SelectCoinDesktopWidget { title: \"Select asset\"; searchHint: \"Search asset\" }",
                      QUrl(QStringLiteral("qrc:/Pelko/picker_dialog_test.qml")));
    // Declared before the window, so the window is destroyed first and merely lets go of the item;
    // the view then goes while the engine still exists.
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("chains"), QVariant::fromValue(coins)}})));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1280, 800);
    view->setParentItem(window.contentItem());
    window.show();
    settle();
    QQuickItem *list = findItem(view.get(), QStringLiteral("pickerList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(view->height(), 640);
    // The list's bottom edge is mapped into the dialog's coordinates. With a height of 640 it may
    // lie at 628 at most, which leaves 12 free at the foot.
    EXPECT_LE(list->mapToItem(view.get(), QPointF(0, list->height())).y(), view->height() - 12);
}
