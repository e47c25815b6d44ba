// The phone and desktop coin details and their transaction rows, through the real application over
// the homes, with fixture wallets and fake price, balance, chart and history services.

#include "screen_fixture.h"
#include "toast_lines.h"

#include "home_state.h"
#include "app_state.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "corvane/async/async_result.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/market_prices.h"
#include "pages/home/coin_transaction_item_model.h"
#include "pages/home/home_services.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

// gtest finds PrintTo through the namespace of its argument, so this overload has to sit where
// QString lives; the macros follow a Qt that was built inside a namespace. With it a failed
// EXPECT_EQ prints readable quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The sign of the amount carries the direction: the rows read above 0 as received, 0 and below as
// sent. A date of nullopt stays unset, which the row tests need for undated transactions.
TransactionStructPtr tx(const QString &id, double amount, std::optional<QDateTime> date, QStringList from = {},
                        QStringList to = {})
{
    auto t = std::make_shared<TransactionStruct>();
    t->setId(id).setAmount(amount).setDate(date).setFrom(from).setTo(to);
    return t;
}

// Builds a contact with a single Bitcoin address. The two deleted flags are separate on purpose:
// one removes the whole contact, the other just its address, and the party text has to ignore the
// contact in both cases. The internal id comes from the alias, so contacts with equal aliases
// would share an id.
ContactStructPtr contact(const QString &alias, const QString &address, bool deleted = false,
                         bool addressDeleted = false)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(Chains::Bitcoin).setAddress(address).setDeleted(addressDeleted);
    auto c = std::make_shared<ContactStruct>();
    c->setAlias(alias).setInternalId(alias + QStringLiteral("-id")).setAddresses(QList<ContactAddressStructPtr>{a}).setDeleted(deleted);
    return c;
}

// One recorded call of a dialog service, used for receive as well as send. The chain is the enum
// name of the coin handed over, or "list" when the dialog was opened without a coin.
struct SendSeen
{
    QString chain;
    bool closeOnBack;
};

// Runs the real pages over hooks that count their calls, fail on request and answer from the
// fields below. A test sets those fields before the action that triggers the load, then compares
// the counters and the text on screen.
class CoinDetailsTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        bitcoin = chain(Chains::Bitcoin);
        // One empty provider entry is enough for the Swap control to appear on Bitcoin. The Maya
        // coin gets none here, and its test relies on the control being absent.
        bitcoin->setSwapProviders(QList<SwapProviderDataStructPtr>{std::make_shared<SwapProviderDataStruct>()});
        state->setSupportedChains(coins);
        resetHomeState(state);

        auto &s = HomeServices::current();
        // Starts from a fresh set, so that no hook of an earlier test remains; those not replaced
        // below keep their defaults.
        s = HomeServices{};
        // The update of all balances ends at once: it clears the updating flag and leaves the
        // balances as they are.
        s.updateAllBalances = [this]() -> QCoro::Task<> {
            state->update([this] { state->setIsUpdatingBalances(false); });
            co_return;
        };
        // Counts before it throws, so a failed load is counted too. It writes no rate, which is
        // why a rate set by a test stays on the coin through every load.
        s.getFiatPrice = [this](QList<ChainDataStructPtr>) -> QCoro::Task<> {
            ++priceLoads;
            if (failPrices)
                throw std::runtime_error("Failed to load price data");
            co_return;
        };
        // Adds balanceStep to the account on each read, so the balance shown tells how many reads
        // took effect. The throw comes before the change and the callback: a failed read leaves
        // the balance as it was.
        s.updateBalance = [this](pelko::services::AsyncCallback callback, ChainDataStruct chain) -> QCoro::Task<> {
            ++balanceReads;
            if (failBalance)
                throw std::runtime_error("balance unreadable");
            if (const auto account = getAccountFromCurrentWallet(*chain.id(), state->currentWallet()))
                account->setBalance(account->balance() + balanceStep);
            co_await callback();
        };
        s.getPriceChartData = [this](ChainDataStruct chain, int days) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
            // The MAYA token takes the real service's road, which asks nothing of the network.
            if (chain.id() == Chains::Maya)
                co_return co_await pelko::services::getPriceChartData(state, chain, days);
            // Recorded before the gate and the failure, so daysAsked also holds requests that are
            // still waiting or that end in an error. Maya requests return earlier and never appear
            // in it.
            daysAsked << days;
            // A gate holds back the answer for one period until the test resolves it. The test
            // keeps its own copy, so copies of the result must share one outcome; the local copy
            // also keeps the wait independent of later changes to the map.
            if (gates.contains(days)) {
                corvane::async::AsyncResult<bool> gate = gates.value(days);
                co_await gate;
            }
            if (failChart)
                throw std::runtime_error("Failed to load price data");
            // The default values depend on the days, so the chart labels tell whose answer is
            // shown: 7 days give 107 and 117, 365 days give 465 and 475.
            const QList<double> values = chartValues.value(days, {100.0 + days, 110.0 + days});
            QList<PriceChartDataStructPtr> points;
            for (int i = 0; i < values.size(); ++i)
                points << std::make_shared<PriceChartDataStruct>(values[i], kChartStart + i * qint64(3'600'000));
            co_return points;
        };
        // The failure is thrown after the callback has run, unlike in the balance hook. The page
        // therefore has to end in its error state even though it has already been notified once.
        s.getTransactionsFromChain = [this](pelko::services::AsyncCallback callback, Chains chain) -> QCoro::Task<> {
            ++historyLoads;
            // Without nextHistory the account keeps the transactions the test gave it; an empty
            // list in it would clear them. It is not reset after use, so later loads apply it
            // again.
            if (nextHistory)
                if (const auto account = getAccountFromCurrentWallet(chain, state->currentWallet()))
                    account->setTransactions(*nextHistory);
            co_await callback();
            if (failHistory)
                throw std::runtime_error("history service down");
        };
        // The two dialog hooks record what they were handed and open nothing, so the page under
        // test stays on top after a tap.
        s.openSendDialog = [this](ChainDataStructPtr chain, std::optional<double>, QString, QString,
                                  bool closeOnBack) -> QCoro::Task<> {
            sends.append({chain ? enumName(*chain->id()) : QStringLiteral("list"), closeOnBack});
            co_return;
        };
        s.openReceiveDialog = [this](ChainDataStructPtr chain, bool closeOnBack) -> QCoro::Task<> {
            receives.append({chain ? enumName(*chain->id()) : QStringLiteral("list"), closeOnBack});
            co_return;
        };
    }

    void TearDown() override
    {
        // The screens go first, while the hooks still exist. A coroutine lambda reads its captured
        // `this` through the stored closure, so replacing the hooks under a load in progress would
        // leave it reading a destroyed object.
        harness.reset();
        gates.clear();
        HomeServices::current() = HomeServices{};
        ScreenFixture::TearDown();
    }

    // One wallet with an account on every coin; 0.5 BTC.
    WalletStructPtr addWallet(bool unlocked, std::optional<Fiats> fiat = std::nullopt)
    {
        // The list runs parallel to coins, so index 2 is right just as long as Bitcoin is the
        // third coin of the fixture. A change of that order has to be followed here.
        QList<std::optional<double>> balances(coins.size(), 0.0);
        balances[2] = 0.5; // Bitcoin
        auto wallet = walletFixture(coins, balances);
        wallet->setAlias(QStringLiteral("Main"));
        useWallet(wallet, fiat);
        state->setIsUnlocked(unlocked);
        return wallet;
    }

    // Looks the account up anew at each call, so it follows the current wallet. It can be null, so
    // call addWallet() before using the result.
    AccountStructPtr bitcoinAccount() { return getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet()); }

    // Lets the interface move on and come to rest before anything is read. The helpers that mount,
    // open, press or choose a chip end with it; a test that clicks directly has to call it itself.
    void settle()
    {
        ui().advance(400);
        ui().rest(60);
    }

    // The home of the layout, then the coin details of `chain` handed over as the homes do.
    void open(bool desktop, Chains chain = Chains::Bitcoin)
    {
        mountHome(desktop);
        // Has to come before the push: the page takes its coin from the state when it starts and
        // then clears it, so a coin set later would be missed.
        state->setSelectedChain(getSupportedChainfromId(chain, coins));
        CVRouter::instance()->pushNamed(desktop ? QStringLiteral("CoinDetailsDesktop") : QStringLiteral("CoinDetails"));
        // A fatal gtest assertion in a helper returns from the helper alone. The test body goes
        // on, so further failures after this one usually follow from it.
        ASSERT_TRUE(ui().waitFor(QStringLiteral("coinTitle")));
        settle();
    }

    void mountHome(bool desktop)
    {
        ASSERT_TRUE(ui().mountLayout(QStringLiteral("Home"), QStringLiteral("HomeDesktop"), QStringLiteral("homePage"),
                                     QStringLiteral("homeDesktopPage"), desktop));
        settle();
    }

    // Finds the model behind whichever layout is on screen, phone first, so tests can read
    // properties without knowing the layout. Null when neither page is there.
    QObject *page()
    {
        QQuickItem *p = ui().find(QStringLiteral("coinDetailsPage"));
        if (!p)
            p = ui().find(QStringLiteral("coinDetailsDesktopPage"));
        return p ? p->property("model").value<QObject *>() : nullptr;
    }
    // Without a page this gives an invalid QVariant, which converts to 0 or false.
    QVariant pageValue(const char *name) { return page() ? page()->property(name) : QVariant(); }

    QString text(const QString &objectName, QQuickItem *in = nullptr) { return ui().textIn(in, objectName); }
    // Presses a CorvaneIconButton found by name (inside `in` when given).
    void press(const QString &objectName, QQuickItem *in = nullptr)
    {
        ASSERT_TRUE(ui().press(objectName, in)) << objectName.toStdString();
        settle();
    }
    // The inner button has the same name in every action control, so the search is limited to the
    // named control.
    void pressAction(const QString &objectName) { press(QStringLiteral("pinkButton"), ui().find(objectName)); }

    void chooseChip(const QString &label)
    {
        ASSERT_TRUE(ui().click(QStringLiteral("periodChip_") + label)) << label.toStdString();
        settle();
    }

    // The movements listed, top to bottom, as "<direction> <amount>".
    QStringList listedRows(bool desktop)
    {
        // Needs an open details page, since the row count is read from its model. A row that the
        // count promises but the screen lacks becomes a placeholder, so the size always equals the
        // count and the mismatch shows in the text.
        QStringList out;
        const int n = pageValue("rows").value<QObject *>()->property("count").toInt();
        for (int i = 0; i < n; ++i) {
            // A row's name holds its index and the list length, such as "Keyhv1_0_of_3" for the
            // first of three on the phone. The lookup therefore needs the current count and finds
            // no row left from a list of another length.
            QQuickItem *row = ui().find(QStringLiteral("%1%2_of_%3").arg(desktop ? "Keylbk_" : "Keyhv1_").arg(i).arg(n));
            out << (row ? text("txDirection", row) + QLatin1Char(' ') + text("txAmount", row) : QStringLiteral("<no row %1>").arg(i));
        }
        return out;
    }

    static constexpr qint64 kChartStart = 1'709'629'620'000; // 5 March 2024, 09:07 UTC

    ChainDataStructPtr bitcoin;
    int priceLoads = 0;
    int balanceReads = 0;
    int historyLoads = 0;
    // Added to the balance at each successful read; 0 leaves it unchanged.
    double balanceStep = 0;
    // The failure switches act at the time of the call, so a test can turn them on after a page
    // has loaded well.
    bool failPrices = false;
    bool failBalance = false;
    bool failChart = false;
    bool failHistory = false;
    QList<int> daysAsked;
    // Chart values by number of days; a period without an entry gets the default pair of points.
    QMap<int, QList<double>> chartValues;
    // Periods whose answer has to wait, by number of days. A request for a period without an entry
    // is answered at once.
    QMap<int, corvane::async::AsyncResult<bool>> gates;
    std::optional<QList<TransactionStructPtr>> nextHistory;
    QList<SendSeen> sends;
    QList<SendSeen> receives;
};

TEST_F(CoinDetailsTest, ThePhoneRowOpensTheCoinAndEachChipAsksItsDays)
{
    addWallet(true);
    mountHome(false);
    ASSERT_TRUE(ui().click(QStringLiteral("homeRow_Bitcoin")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("coinTitle")));
    settle();
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "CoinDetails");
    EXPECT_FALSE(state->selectedChain()->id()) << "the hand-over is consumed";
    EXPECT_EQ(text("coinTitle"), "Bitcoin");
    EXPECT_EQ(text("coinLargeBalance"), "0.5 BTC");
    // 0.5 BTC at the rate of 64,250 gives 32,125.
    EXPECT_EQ(text("coinSmallBalance"), "$32,125 USD");
    EXPECT_EQ(text("coinPriceLabel"), "BTC Price ");
    EXPECT_EQ(text("coinPrice"), "$64,250");
    EXPECT_EQ(daysAsked, QList<int>{7});
    EXPECT_EQ(balanceReads, 0) << "the first load runs before the account is known";
    EXPECT_EQ(historyLoads, 1);
    EXPECT_EQ(text("chartHighest"), "117");
    EXPECT_EQ(text("chartLowest"), "107");
    // Both the expected text and the page's label come from local time, so the check does not
    // depend on the machine's time zone.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(kChartStart);
    EXPECT_EQ(text("chartEarliest"), start.toString(QStringLiteral("d/M/yy")));
    EXPECT_EQ(text("chartLatest"), start.addSecs(3600).toString(QStringLiteral("d/M/yy")));

    press(QStringLiteral("coinFiatSwitch"));
    EXPECT_EQ(text("coinLargeBalance"), "$32,125 USD");
    EXPECT_EQ(text("coinSmallBalance"), "0.5 BTC");

    balanceStep = 0.25;
    // Each chip with the days it requests and its index in selectedPeriod. 1W comes twice because
    // pressing the chip that is already chosen has to load again as well.
    const struct { const char *chip; int days; int period; } chips[] = {
        {"24H", 1, 0}, {"1M", 30, 2}, {"1Y", 365, 3}, {"1W", 7, 1}, {"1W", 7, 1}};
    for (const auto &c : chips) {
        chooseChip(QString::fromLatin1(c.chip));
        EXPECT_EQ(daysAsked.last(), c.days) << c.chip;
        EXPECT_EQ(pageValue("selectedPeriod").toInt(), c.period) << c.chip;
        if (c.days == 1)
            EXPECT_EQ(text("chartEarliest"), start.toString(QStringLiteral("d/M/yy H:mm"))) << "24H shows the time";
    }
    EXPECT_EQ(balanceReads, 5) << "with the account known every chip reads the balance again";
    // Five reads of 0.25 on top of 0.5 make 1.75. The coin amount is on the small line because the
    // switch above put the fiat value on the large one.
    EXPECT_EQ(text("coinSmallBalance"), "1.75 BTC");
}

TEST_F(CoinDetailsTest, ALateAnswerOfAnEarlierChipNeverReplacesTheLatestChart)
{
    for (const bool desktop : {false, true}) {
        addWallet(true);
        open(desktop);
        corvane::async::AsyncResult<bool> gate;
        // The gate has to be in the map before the chip is pressed, as the hook looks for it when
        // the request comes in.
        gates.insert(1, gate);
        chooseChip(QStringLiteral("24H")); // its answer waits
        chooseChip(QStringLiteral("1Y"));
        EXPECT_EQ(text("chartHighest"), "475");
        // Releases the 24H request after the 1Y chart is shown. Its highest value would be 111, so
        // a label still at 475 proves that the late answer was dropped.
        gate.setValue(true);
        settle();
        EXPECT_EQ(text("chartHighest"), "475") << (desktop ? "desktop" : "phone");
        EXPECT_EQ(pageValue("selectedPeriod").toInt(), 3);
        // Closes this layout's page before its gates are cleared and the next layout opens with a
        // new wallet.
        harness.reset();
        gates.clear();
    }
}

TEST_F(CoinDetailsTest, TheChangeTextAndItsColourFollowTheChart)
{
    addWallet(false);
    open(false);
    // The change is last minus first, and the percentage is its size relative to the first: 200 to
    // 150 gives -50.0 and 50 / 200 = 25.0%, whatever lies between. The sign and the colour come
    // from the unrounded change, so -0.001 shows as "-0.0" and is not positive, while exactly 0
    // counts as positive.
    const struct { QList<double> values; QString text; bool positive; } cases[] = {
        {{100, 110}, "+10.0 (10.0%)", true},
        {{100, 100}, "0.0 (0.0%)", true},
        {{100, 99.999}, "-0.0 (0.0%)", false},
        {{200, 180, 150}, "-50.0 (25.0%)", false},
        // A first value of 0 would give an infinite percentage: no change text at all.
        {{0, 5}, "", false},
    };
    for (const auto &c : cases) {
        // Pressing the same chip again loads again, so each case replaces the values of the 30
        // days and needs no new page.
        chartValues[30] = c.values;
        chooseChip(QStringLiteral("1M"));
        EXPECT_EQ(text("coinChange"), c.text);
        EXPECT_EQ(pageValue("changePositive").toBool(), c.positive) << c.text.toStdString();
    }
    harness.reset();
    // A page starts with the 7 day chart, so these values have to be set before it opens.
    chartValues[7] = {100, 90};
    open(true);
    EXPECT_EQ(text("coinChange"), "-10.0 (10.0%)");
    EXPECT_FALSE(pageValue("changePositive").toBool());
}

TEST_F(CoinDetailsTest, TheMayaTokenChartIsFlatAtItsPrice)
{
    // No wallet is needed here: the price and chart are shown without an account. The chart hook
    // passes Maya on to the real function, which yields two points of equal value, hence a change
    // of 0 that counts as positive.
    open(false, Chains::Maya);
    EXPECT_EQ(text("coinChange"), "0.0 (0.0%)");
    EXPECT_TRUE(pageValue("changePositive").toBool());
    EXPECT_EQ(pageValue("chartPointCount").toInt(), 2);
    EXPECT_EQ(text("chartHighest"), text("chartLowest"));
    EXPECT_EQ(text("coinPrice"), "$0.3");
    EXPECT_EQ(ui().find(QStringLiteral("coinSwap")), nullptr) << "no swap providers";
}

TEST_F(CoinDetailsTest, ThePhoneListsTodayOnlyFromThreeOfTodaysDistinctTransactions)
{
    const QDateTime now = QDateTime::currentDateTime();
    // How many of the ten entries fall on today, whether the first two share an id, and how many
    // rows are expected. In the last case the ids t0, t0 and t2 are just 2 distinct ones, one
    // short of the 3 that limit the list to today.
    const struct { int today; bool duplicate; int listed; } cases[] = {
        {2, false, 10}, // fewer than 3 today: everything, no "Today" row
        {3, false, 3},  // 3 today: only today's, under "Today" / "View all"
        {3, true, 10},  // two of them share an id: 2 distinct today
    };
    for (const auto &c : cases) {
        addWallet(true);
        QList<TransactionStructPtr> history;
        for (int i = 0; i < 10; ++i) {
            // Today's entries early in the day, so that none falls on yesterday near midnight.
            const QDateTime when = i < c.today ? QDateTime(now.date(), QTime(0, 0, 40 - i)) : now.addDays(-(i + 1));
            // Even entries are received and odd ones sent, with amounts growing by one: +1.0,
            // -2.0, +3.0 and so on to -10.0. The amount thus names the entry, and entry 0 is the
            // newest in every case.
            history << tx(QStringLiteral("t%1").arg(c.duplicate && i == 1 ? 0 : i), i % 2 ? -1.0 - i : 1.0 + i, when);
        }
        // The stored order is the opposite of the expected one, so the page has to sort; rows
        // passed through as stored would fail the check on the first row.
        std::reverse(history.begin(), history.end()); // stored oldest first
        bitcoinAccount()->setTransactions(history);
        open(false);
        const QStringList rows = listedRows(false);
        ASSERT_EQ(rows.size(), c.listed) << c.today << c.duplicate;
        EXPECT_EQ(rows.first(), "Received +1.0") << "newest first";
        if (c.listed == 3) {
            EXPECT_EQ(text("coinTodayLabel"), "Today");
            EXPECT_EQ(text("coinViewLabel"), "View all");
            ASSERT_TRUE(ui().click(QStringLiteral("coinViewLabel")));
            settle();
            EXPECT_EQ(listedRows(false).size(), 3) << "View all does nothing";
        } else {
            EXPECT_EQ(ui().find(QStringLiteral("coinTodayLabel")), nullptr);
            EXPECT_EQ(rows.last(), "Sent -10.0") << "oldest last";
            EXPECT_EQ(rows[1], "Sent -2.0") << "the all view lists both entries of a shared id";
        }
        harness.reset();
    }
}

TEST_F(CoinDetailsTest, TheDesktopRefreshNamesTheAbbreviationAndARowFollowsItsNewTransaction)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto wallet = addWallet(true);
    wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("Alice"), QStringLiteral("bc1qalice"))});
    bitcoinAccount()->setTransactions(QList<TransactionStructPtr>{tx(QStringLiteral("a"), 0.5, now, {QStringLiteral("bc1qalice")}, {QStringLiteral("own")})});
    open(true);
    QQuickItem *row = ui().find(QStringLiteral("Keylbk_0_of_1"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(text("txDirection", row), "Received");
    EXPECT_EQ(text("txAmount", row), "+0.5");
    EXPECT_EQ(text("txParty", row), "From: Alice");
    EXPECT_EQ(UiHarness::findIn(row, QStringLiteral("txArrow"))->property("glyph").toInt(), 0xE5DB);
    // Opening the page has already loaded once, so the counts are taken here and the checks below
    // measure the refresh alone.
    const int charts = int(daysAsked.size());
    const int reads = balanceReads;

    // The reload brings another transaction at the same place of a list of the same length.
    nextHistory = QList<TransactionStructPtr>{
        tx(QStringLiteral("b"), -0.1234567, now, {QStringLiteral("own")}, {QStringLiteral("0x12345678901234def")})};
    press(QStringLiteral("coinRefreshButton"));
    EXPECT_EQ(lastToast().title, "Balance");
    EXPECT_EQ(lastToast().description, "Getting BTC balance...");
    // The refresh outlasts the settling after the press, so its end is awaited through the busy
    // flag before the row is read.
    ASSERT_TRUE(ui().waitUntil([&] { return !pageValue("refreshBusy").toBool(); }, 3000));
    // The same item must remain while its transaction changes, so every text and the arrow below
    // have to be updated in place. A row that read its transaction once at creation would still
    // show Alice.
    EXPECT_EQ(ui().find(QStringLiteral("Keylbk_0_of_1")), row) << "the row is kept by its place";
    EXPECT_EQ(text("txDirection", row), "Sent");
    // Amounts are rounded to five decimals: -0.1234567 becomes -0.12346.
    EXPECT_EQ(text("txAmount", row), "-0.12346");
    // A long address keeps its first seven and last three characters.
    EXPECT_EQ(text("txParty", row), "To: 0x12345...def");
    EXPECT_EQ(UiHarness::findIn(row, QStringLiteral("txArrow"))->property("glyph").toInt(), 0xE5D8);
    EXPECT_EQ(balanceReads, reads + 1);
    EXPECT_EQ(int(daysAsked.size()), charts) << "the refresh leaves the chart alone";
    EXPECT_FALSE(pageValue("isRefreshing").toBool());
}

TEST_F(CoinDetailsTest, TheFavouriteStarIsPersistedAndShowsOnTheHomeRow)
{
    addWallet(false);
    open(false);
    QQuickItem *star = ui().find(QStringLiteral("coinFavoriteStar"));
    ASSERT_NE(star, nullptr);
    // This glyph is the star of a coin that is not a favourite; after the tap it changes to
    // 0xE838. The wallet is locked, so choosing favourites needs no unlocking.
    EXPECT_EQ(star->property("glyph").toInt(), 0xE83A);
    ASSERT_TRUE(ui().click(QStringLiteral("coinFavorite")));
    settle();
    EXPECT_EQ(state->favoriteTokens(), QList<Chains>{Chains::Bitcoin});
    EXPECT_EQ(star->property("glyph").toInt(), 0xE838);

    ASSERT_TRUE(ui().click(QStringLiteral("coinBack")));
    settle();
    ASSERT_EQ(CVRouter::instance()->topRouteName(), "Home");
    QQuickItem *homeStar = UiHarness::findIn(ui().find(QStringLiteral("homeRow_Bitcoin")), QStringLiteral("assetStar"));
    ASSERT_NE(homeStar, nullptr);
    EXPECT_EQ(homeStar->property("color").value<QColor>(), CorvaneTheme::instance()->warning());
    harness.reset();
    // The write has to reach the store before a second state reads from it, otherwise the check
    // could run ahead of it.
    QCoro::waitFor(state->flushWrites());
    // A new state over the same store behaves like the next start of the application: it knows
    // just what was persisted.
    CVAppState restarted;
    QCoro::waitFor(restarted.initializePersistedState(&store));
    EXPECT_EQ(restarted.favoriteTokens(), QList<Chains>{Chains::Bitcoin});

    // And off again, from the desktop page.
    open(true);
    ASSERT_TRUE(ui().click(QStringLiteral("coinFavorite")));
    settle();
    // The running state still held Bitcoin as a favourite, so the same control on the desktop page
    // takes it off again.
    EXPECT_TRUE(state->favoriteTokens().isEmpty());
}

TEST_F(CoinDetailsTest, TheDesktopSendCircleAndCaptionHandOverTheirBackBehaviour)
{
    addWallet(true);
    open(true);
    // Real taps: the circle's own and the area around it must not both answer.
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(ui().find(QStringLiteral("coinSend")), QStringLiteral("pinkCircle"))));
    settle();
    // Exactly one call: if the area around the circle answered as well, the same tap would be
    // recorded twice.
    ASSERT_EQ(sends.size(), 1);
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(ui().find(QStringLiteral("coinSend")), QStringLiteral("pinkCaption"))));
    settle();
    ASSERT_EQ(sends.size(), 2);
    EXPECT_EQ(sends[0].chain, "Bitcoin");
    EXPECT_TRUE(sends[0].closeOnBack) << "the circle's dialog closes on back";
    EXPECT_FALSE(sends[1].closeOnBack) << "the caption's dialog goes back to its list";
    pressAction(QStringLiteral("coinReceive"));
    ASSERT_EQ(receives.size(), 1);
    EXPECT_EQ(receives[0].chain, "Bitcoin");
    EXPECT_TRUE(receives[0].closeOnBack);
    harness.reset();

    // Without a wallet the whole Send control is inert, as the disabled circle shows.
    state->setWallets({});
    // The state outlives the screens, so the wallet of the first half has to be removed by hand:
    // the list, the current wallet and the unlocked flag.
    state->setCurrentWallet(nullptr);
    state->setIsUnlocked(false);
    sends.clear();
    receives.clear();
    open(true);
    QQuickItem *send = ui().find(QStringLiteral("coinSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled());
    // The taps are asserted to be delivered; the empty records below then show that the disabled
    // controls did not answer.
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(send, QStringLiteral("pinkCaption"))));
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(send, QStringLiteral("pinkCircle"))));
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(ui().find(QStringLiteral("coinReceive")), QStringLiteral("pinkCircle"))));
    settle();
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_TRUE(receives.isEmpty());
    EXPECT_EQ(ui().find(QStringLiteral("transactionsBox")), nullptr) << "no account, no transactions column";
    EXPECT_EQ(ui().find(QStringLiteral("coinLargeBalance")), nullptr);
}

TEST_F(CoinDetailsTest, SwapGoesToEachLayoutsSwapPage)
{
    open(false);
    // Neither layout needs a wallet for Swap. The coin travels in the address here, under a
    // different parameter name for each layout, and not through selectedChain.
    pressAction(QStringLiteral("coinSwap"));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Swap");
    EXPECT_EQ(CVRouter::instance()->currentAddress(), "/swap?initialFromToken=Bitcoin");
    harness.reset();

    open(true);
    pressAction(QStringLiteral("coinSwap"));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "SwapDesktop");
    // A plain push would make the depth 3: home, details and swap.
    EXPECT_EQ(CVRouter::instance()->depth(), 2) << "the stack is replaced: the root and the swap page";
    EXPECT_EQ(CVRouter::instance()->currentAddress(), "/swapDesktop?initialAsset=Bitcoin");
}

TEST_F(CoinDetailsTest, ThePhoneSendAndReceiveHandTheCoinOverOnlyWithAWallet)
{
    open(false);
    // Without a wallet Send and Receive are disabled while Swap stays usable. With a locked
    // wallet, further down, both work again and just the balance and the transactions stay hidden.
    EXPECT_FALSE(ui().find(QStringLiteral("coinSend"))->isEnabled());
    EXPECT_FALSE(ui().find(QStringLiteral("coinReceive"))->isEnabled());
    EXPECT_TRUE(ui().find(QStringLiteral("coinSwap"))->isEnabled());
    EXPECT_EQ(text("emptyListText"), "Connect a wallet to view tx's");
    EXPECT_EQ(ui().find(QStringLiteral("coinLargeBalance")), nullptr);
    EXPECT_EQ(historyLoads, 0);
    harness.reset();

    addWallet(false);
    open(false);
    EXPECT_EQ(text("emptyListText"), "Unlock your wallet to view tx's");
    EXPECT_EQ(ui().find(QStringLiteral("coinLargeBalance")), nullptr) << "locked: no balance";
    pressAction(QStringLiteral("coinSend"));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "EnterTokenAmount");
    // Opening the details emptied selectedChain, so finding the very same coin object here means
    // the page set it again for the next screen. The Receive check relies on the same after the
    // pop.
    EXPECT_EQ(state->selectedChain(), bitcoin);
    CVRouter::instance()->safePop();
    settle();
    pressAction(QStringLiteral("coinReceive"));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "ShareAddress");
    EXPECT_EQ(state->selectedChain(), bitcoin);
    harness.reset();

    // The same wallet is still current, so unlocking alone changes the text of the empty list.
    state->setIsUnlocked(true);
    open(false);
    EXPECT_EQ(text("emptyListText"), "No transactions found");
    harness.reset();
    open(true);
    EXPECT_EQ(text("emptyListText"), "No transactions found");
    EXPECT_NE(ui().find(QStringLiteral("transactionsBox")), nullptr);
}

TEST_F(CoinDetailsTest, OpeningWithoutACoinGoesBack)
{
    for (const bool desktop : {false, true}) {
        mountHome(desktop);
        CVRouter::instance()->pushNamed(desktop ? QStringLiteral("CoinDetailsDesktop") : QStringLiteral("CoinDetails"));
        // Nobody presses anything: the page leaves by itself when it finds no coin. Each poll
        // moves the interface on, so that the way back can finish.
        EXPECT_TRUE(ui().waitUntil([&] {
            ui().advance(100);
            return CVRouter::instance()->topRouteName() == (desktop ? "HomeDesktop" : "Home");
        }, 5000));
        EXPECT_EQ(priceLoads, 0) << "nothing loads for no coin";
        harness.reset();
    }
}

TEST_F(CoinDetailsTest, FailedLoadsKeepWhatIsShownAndLeaveNoFlagSet)
{
    // A start whose every load fails still shows the coin and consumes the hand-over.
    addWallet(true);
    // Set before the page opens, so that its very first loads fail.
    failPrices = failBalance = failChart = failHistory = true;
    open(true);
    EXPECT_EQ(text("coinTitle"), "Bitcoin");
    EXPECT_EQ(text("emptyListText"), "Couldn't load your transactions") << "a failure is never \"none\"";
    EXPECT_FALSE(state->selectedChain()->id());
    EXPECT_EQ(pageValue("chartPointCount").toInt(), 0);
    EXPECT_EQ(text("coinLargeBalance"), "0.5 BTC") << "a failed balance read keeps the balance";
    EXPECT_FALSE(pageValue("refreshBusy").toBool());
    harness.reset();

    failPrices = failBalance = failChart = failHistory = false;
    open(false);
    EXPECT_EQ(text("emptyListText"), "No transactions found");
    // Confirms a good 7 day chart first, as the checks below are about keeping it.
    ASSERT_EQ(text("chartHighest"), "117");
    failPrices = failBalance = failChart = true;
    chooseChip(QStringLiteral("1M"));
    EXPECT_EQ(pageValue("selectedPeriod").toInt(), 2) << "the new chip stays chosen";
    // A loaded 30 day chart would show 140 here.
    EXPECT_EQ(text("chartHighest"), "117") << "the chart keeps its earlier points";
    EXPECT_EQ(text("coinLargeBalance"), "0.5 BTC");
    // A failing price or balance does not stop the chart.
    failChart = false;
    // Price and balance still fail at this point, so 475 shows that the chart loads independently
    // of them.
    chooseChip(QStringLiteral("1Y"));
    EXPECT_EQ(text("chartHighest"), "475");
    const int loads = historyLoads;
    // Calls the page's refresh by name, without the gesture. Price and balance are still failing,
    // yet the history has to be reloaded and both of its flags cleared.
    QMetaObject::invokeMethod(page(), "pullRefresh");
    settle();
    EXPECT_EQ(historyLoads, loads + 1) << "the pull reloads the history";
    EXPECT_FALSE(pageValue("isLoadingHistory").toBool());
    EXPECT_FALSE(pageValue("historyBusy").toBool());
}

TEST_F(CoinDetailsTest, AWalletInEurosShowsItsSymbolEachLayoutRoundingItsOwnWay)
{
    addWallet(true, Fiats::EUR);
    // The price hook writes no rate, so this one is what the page shows. Half of it is
    // 32,125.061725: three decimals on the phone give 32,125.062, two on the desktop give
    // 32,125.06.
    bitcoin->setFiatRate(64250.12345);
    open(false);
    EXPECT_EQ(text("coinPrice"), "€64,250.123");
    EXPECT_EQ(text("coinSmallBalance"), "€32,125.062 EUR");
    harness.reset();
    open(true);
    EXPECT_EQ(text("coinPrice"), "€64,250.12");
    EXPECT_EQ(text("coinSmallBalance"), "€32,125.06 EUR");
}

TEST_F(CoinDetailsTest, TheRowReadsDirectionAmountPartyAndDate)
{
    auto wallet = addWallet(true);
    // Each contact covers one rule of the lookup: a deleted contact and a deleted address are
    // passed over, the first of two contacts with one address wins, and an empty alias is shown as
    // "-".
    wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("Gone"), QStringLiteral("bc1qgone"), true),
                         contact(QStringLiteral("Alice"), QStringLiteral("bc1qalice")),
                         contact(QStringLiteral("Second"), QStringLiteral("bc1qalice")),
                         contact(QString(), QStringLiteral("bc1qnoname")),
                         contact(QStringLiteral("Old"), QStringLiteral("bc1qold"), false, true)});
    // The amount is never set, and the row has to read that like 0: "0.0", and sent.
    auto noAmount = std::make_shared<TransactionStruct>();
    noAmount->setTo(QStringList{QStringLiteral("bc1qalice")});
    // Received rows name the sender and the others the recipient; with no address the party stays
    // empty. An address of ten characters is shown whole, while the longer one is shortened. A
    // tiny negative amount keeps its sign as "-0.0", and addresses match contacts by exact case,
    // so BC1QALICE is not Alice.
    const struct { TransactionStructPtr t; QString amount; QString party; bool received; } cases[] = {
        {tx("r", 0.5, std::nullopt, {QStringLiteral("bc1qalice")}, {QStringLiteral("own")}), "+0.5", "From: Alice", true},
        {tx("s", -0.1234567, std::nullopt, {}, {QStringLiteral("0x1234567890abcdef")}), "-0.12346", "To: 0x12345...def", false},
        {tx("z", 0, std::nullopt), "0.0", "To: ", false},
        {noAmount, "0.0", "To: Alice", false},
        {tx("tiny", -0.000001, std::nullopt, {}, {QStringLiteral("0123456789")}), "-0.0", "To: 0123456789", false},
        {tx("n", -1, std::nullopt, {}, {QStringLiteral("bc1qnoname")}), "-1.0", "To: -", false},
        {tx("g", -1, std::nullopt, {}, {QStringLiteral("bc1qgone")}), "-1.0", "To: bc1qgone", false},
        {tx("o", -1, std::nullopt, {}, {QStringLiteral("bc1qold")}), "-1.0", "To: bc1qold", false},
        {tx("c", 2, std::nullopt, {QStringLiteral("BC1QALICE")}), "+2.0", "From: BC1QALICE", true},
    };
    for (const auto &c : cases) {
        // A new model for each case, so nothing of the previous transaction can carry over.
        CoinTransactionItemModel row;
        row.show(cvhandle::wrap(c.t));
        EXPECT_EQ(row.isReceived(), c.received) << c.amount.toStdString();
        EXPECT_EQ(row.amountText(cvhandle::wrap(c.t)), c.amount);
        EXPECT_EQ(row.partyText(cvhandle::wrap(c.t)), c.party);
    }
    // Day, month, hour and minute are written without leading zeros, so 09:07 reads 9:7.
    EXPECT_EQ(CoinTransactionItemModel::dateText(cvhandle::wrap(tx("d", 1, QDateTime(QDate(2024, 3, 5), QTime(9, 7))))),
              "5/3/2024 9:7");
    // A transaction without a date shows the current moment. Just the day is compared, since the
    // time moves on between the call and the check.
    const QString undated = CoinTransactionItemModel::dateText(cvhandle::wrap(tx("u", 1, std::nullopt)));
    EXPECT_TRUE(undated.startsWith(QDate::currentDate().toString(QStringLiteral("d/M/yyyy")))) << undated.toStdString();
}

} // namespace

namespace {
TEST_F(CoinDetailsTest, APullDownReloadsPricesBalanceChartAndHistory)
{
    addWallet(true);
    open(false);
    // Counts after the first load, so the checks below see just what the pull adds.
    const int prices = priceLoads, charts = int(daysAsked.size()), reads = balanceReads, loads = historyLoads;
    QQuickItem *scroll = ui().find(QStringLiteral("coinScroll"));
    ASSERT_NE(scroll, nullptr);
    // Starts in the middle of the scroll area, 60 below its top edge. The 20 moves of 10 then drag
    // it down by 200 in small steps, with events processed in between, so that it is seen as a
    // drag and not as one jump.
    QPoint at = scroll->mapToScene(QPointF(scroll->width() / 2, 60)).toPoint();
    QTest::mousePress(ui().window(), Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 0; i < 20; ++i) {
        at.ry() += 10;
        QTest::mouseMove(ui().window(), at, 16);
        ui().processEvents(5);
    }
    QTest::mouseRelease(ui().window(), Qt::LeftButton, Qt::NoModifier, at);
    // The history count tells that the release started the reload; the other counters are read
    // after the screen has settled.
    ASSERT_TRUE(ui().waitUntil([&] { return historyLoads == loads + 1; }, 5000));
    settle();
    EXPECT_EQ(priceLoads, prices + 1);
    EXPECT_EQ(balanceReads, reads + 1);
    EXPECT_EQ(int(daysAsked.size()), charts + 1);
    // The pull asks for the period already chosen, which is the 7 days a page starts with.
    EXPECT_EQ(daysAsked.last(), 7);
    EXPECT_FALSE(pageValue("historyBusy").toBool());
}
} // namespace
