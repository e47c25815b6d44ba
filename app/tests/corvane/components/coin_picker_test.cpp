/*
 * Drives the coin picker through its model: four coins get balances from a wallet fixture, that
 * wallet becomes the application's current one, and the row names are read back after each sort,
 * search, lock or tap. The wallet and the unlocked flag are application-wide state, so the fixture
 * keeps the earlier values and puts them back in TearDown. State changes made inside update()
 * notify the picker, which then rebuilds its list. The last test calls pickerCoins directly, with
 * no host or picker.
 */
#include "app_state.h"
#include "coin_fixtures.h"
#include "component_host.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/components/select_coin_model.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {
QStringList names(const QList<ChainDataStructPtr> &coins)
{
    QStringList out;
    for (const auto &c : coins)
        out.append(c->name());
    return out;
}

// Four coins; Bitcoin and Litecoin hold the same balance.
struct PickerFixture : ::testing::Test
{
    void SetUp() override
    {
        auto all = offeredCoins();
        coins = {all[0], all[2], all[6], all[12]}; // Ethereum, Bitcoin, Litecoin, Tether
        // Paired by position with the coins above. Descending balances (100, 2, 0.5, 0.5) give
        // Tether, Ethereum, Bitcoin, Litecoin, which differs from the order passed in, so a sorted
        // list can be told from an unsorted one.
        wallet = walletFixture(coins, {2.0, 0.5, 0.5, 100.0});
        auto *state = CVAppState::instance();
        savedWallet = state->currentWallet();
        savedUnlocked = state->isUnlocked();
        // Plain setters are enough here because no picker exists yet to be notified.
        state->setCurrentWallet(wallet);
        state->setIsUnlocked(true);
        host = std::make_unique<ComponentHost<SelectCoinModel>>(QStringLiteral("SelectCoinWidget"));
        picker = host->model;
        picker->setChains(coins);
    }
    void TearDown() override
    {
        // The host goes before the state is restored, so no picker reacts to the swap. The
        // `picker` pointer is borrowed from the host and must not be used after this.
        host.reset();
        auto *state = CVAppState::instance();
        state->setCurrentWallet(savedWallet);
        state->setIsUnlocked(savedUnlocked);
    }
    QStringList shown() const { return names(picker->coins()->coins()); }
    void search(const QString &text)
    {
        // The clock is on manual time since the host was built, so the typed text's delay passes
        // only through advance(). Calling rebuild() directly lets shown() be read at once, without
        // running the event loop.
        picker->searchBarModel()->textEdited(text);
        CorvaneClock::instance()->advance(100);
        picker->rebuild();
    }

    QList<ChainDataStructPtr> coins;
    WalletStructPtr wallet;
    WalletStructPtr savedWallet;
    bool savedUnlocked = false;
    std::unique_ptr<ComponentHost<SelectCoinModel>> host;
    SelectCoinModel *picker = nullptr;
};
} // namespace

TEST_F(PickerFixture, UnlockedSortsByBalanceAndEachFlipReversesStably)
{
    EXPECT_TRUE(picker->isUnlocked());
    EXPECT_FALSE(picker->sortAscending());
    EXPECT_EQ(shown(), (QStringList{"Tether", "Ethereum", "Bitcoin", "Litecoin"}));
    EXPECT_EQ(picker->sortGlyph(), 0xE90B);
    picker->flipSort();
    // Ascending is 0.5, 0.5, 2, 100. Bitcoin stays ahead of Litecoin in both directions; merely
    // reversing the earlier list would have put Litecoin first.
    EXPECT_EQ(shown(), (QStringList{"Bitcoin", "Litecoin", "Ethereum", "Tether"}));
    EXPECT_EQ(picker->sortGlyph(), 0xE90C);
    picker->flipSort();
    EXPECT_EQ(shown(), (QStringList{"Tether", "Ethereum", "Bitcoin", "Litecoin"}));
    EXPECT_EQ(names(coins), (QStringList{"Ethereum", "Bitcoin", "Litecoin", "Tether"})) << "caller's list untouched";
    // Rows carry the coin's account while unlocked.
    const QModelIndex first = picker->coins()->index(0);
    const auto account = cvhandle::account(first.data(CoinListModel::AccountRole));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->balance(), 100.0);
    // The key holds the row's position and the number of rows, so it changes when a search
    // shortens the list.
    EXPECT_EQ(first.data(CoinListModel::RowKeyRole).toString(), QStringLiteral("Key8p3_0_of_4"));
}

TEST_F(PickerFixture, LockedKeepsTheCallersOrderWithoutAccounts)
{
    CVAppState::instance()->update([] { CVAppState::instance()->setIsUnlocked(false); });
    EXPECT_FALSE(picker->isUnlocked());
    EXPECT_EQ(shown(), (QStringList{"Ethereum", "Bitcoin", "Litecoin", "Tether"}));
    for (int i = 0; i < picker->coins()->count(); ++i)
        EXPECT_FALSE(picker->coins()->index(i).data(CoinListModel::AccountRole).isValid());
    picker->flipSort(); // no header while locked, and the order would not change anyway
    EXPECT_EQ(shown(), (QStringList{"Ethereum", "Bitcoin", "Litecoin", "Tether"}));
}

TEST_F(PickerFixture, SearchIgnoresCaseAndAnInvalidPatternShowsNothing)
{
    // The query is matched as a regular expression anywhere in the text: "eth" also hits the
    // middle of "Tether", and "btc|ltc" is an alternation of two abbreviations. A lone "(" does
    // not compile as a pattern.
    const struct { const char *query; QStringList expected; } cases[] = {
        {"eth", {"Tether", "Ethereum"}}, // name or abbreviation, any case
        {"ETH", {"Tether", "Ethereum"}},
        {"coin", {"Bitcoin", "Litecoin"}},
        {"btc|ltc", {"Bitcoin", "Litecoin"}},
        {"(", {}},
        {"", {"Tether", "Ethereum", "Bitcoin", "Litecoin"}},
    };
    for (const auto &c : cases) {
        // The cases share one picker. "coin" finds Bitcoin and Litecoin right after "ETH" had
        // removed both, so each query filters the full list and not the rows left by the one
        // before.
        search(QString::fromLatin1(c.query));
        EXPECT_EQ(shown(), c.expected) << c.query;
    }
}

TEST_F(PickerFixture, AStateChangeKeepsTheQueryAndTheSort)
{
    search(QStringLiteral("coin"));
    picker->flipSort();
    // A balance refresh notifies the application state: the list is rebuilt with the new order.
    CVAppState::instance()->update([this] { wallet->accounts()[2]->setBalance(0.1); });
    // Litecoin fell from 0.5 to 0.1, so it now precedes Bitcoin. While they were tied Bitcoin came
    // first, so the swap proves that the balances were read again.
    EXPECT_EQ(shown(), (QStringList{"Litecoin", "Bitcoin"}));
    EXPECT_TRUE(picker->sortAscending());
    EXPECT_EQ(picker->query(), QStringLiteral("coin"));
}

TEST_F(PickerFixture, TapsRunTheCallbacksAndChangeNothing)
{
    QList<ChainDataStructPtr> selected;
    int closed = 0;
    // Both callbacks hold references to this test's locals while the picker lives on until
    // TearDown, so nothing may trigger them after the body returns. They await nothing, so their
    // effect can be checked straight after the call.
    picker->setOnSelect([&](ChainDataStructPtr c) -> QCoro::Task<> {
        selected.append(c);
        co_return;
    });
    picker->setOnClose([&]() -> QCoro::Task<> {
        ++closed;
        co_return;
    });
    // Row 1 of the descending order is Ethereum. A repeated tap on the same row calls back again.
    picker->select(1);
    picker->select(1);
    picker->select(99); // no such row
    EXPECT_EQ(names(selected), (QStringList{"Ethereum", "Ethereum"}));
    picker->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shown(), (QStringList{"Tether", "Ethereum", "Bitcoin", "Litecoin"}));
    EXPECT_FALSE(picker->sortAscending());
}

TEST_F(PickerFixture, EmptyChainsListIsEmpty)
{
    picker->setChains({});
    EXPECT_EQ(picker->coins()->count(), 0);
}

TEST(PickerCoins, ACoinWithoutAccountCountsAsZero)
{
    auto all = offeredCoins();
    auto wallet = walletFixture({all[0]}, {1.0});
    // The wallet has an Ethereum account with 1.0 and none for Bitcoin. Bitcoin is passed first
    // but ranks as 0, so it moves to second place and is not dropped.
    const auto out = pickerCoins({all[2], all[0]}, true, false, wallet, QString());
    EXPECT_EQ(names(out), (QStringList{"Ethereum", "Bitcoin"}));
}
