// The phone and desktop homes through the real application, with fixture wallets and fake balance,
// price and chart services.

#include "../../doubles/hostile_host.h"
#include "offline_services.h"
#include "running_animations.h"
#include "screen_fixture.h"
#include "toast_lines.h"

#include "home_state.h"
#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/market_prices.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/load/state_load_services.h"
#include "platform/deployment.h"
#include "backend/api_requests/api_manager.h"
#include "pages/home/home_assets.h"
#include "pages/home/home_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "pages/wallets/wallet_screens_services.h"
#include "payments/held_words.h"
#include "platform/clipboard.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QTest>

#include <doubles/http_double.h>

#include <gtest/gtest.h>

#include <stdexcept>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must sit in the
// namespace of QString itself. These macros open the namespace Qt was built in, which is the
// global one in a default build, and the pair keeps working with a Qt built in a namespace of its
// own.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
// An order mismatch prints on one line: QStringList({"Solana", "Bitcoin"}) comes out as [Solana,
// Bitcoin] and an empty list as []. The entries carry no quotes, so an entry with a comma in it
// reads like two.
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(", ").toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// Fixture of the home tests. The fakes installed in SetUp capture this and write into the counters
// and lists at the end of the class, which the tests compare with what the page should have asked
// for. A test steers the fakes through failFullRefresh, failRowRefresh and nextTotal, and replaces
// single services where it needs another answer.
class HomeTest : public ScreenFixture
{
protected:
    // The base runs first, because what follows uses the coins and the state inherited from it.
    // The services are set last, and a test mounts the page itself, so it can still change wallet,
    // state or fakes before the home's first refresh runs.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Market figures: a change, a volume and a market cap per coin.
        for (int i = 0; i < coins.size(); ++i)
            coins[i]->setPercent24h(i % 3 == 0 ? 2.5 : (i % 3 == 1 ? -1.25 : 0)).setVolume24(1000.0 * (i + 1)).setMarketCap(100.0 * (coins.size() - i));
        // By their index the coins now differ in a way the sort tests can tell apart: Ethereum (0)
        // has +2.5, Solana (1) -1.25, Bitcoin (2) 0, and the pattern repeats. The volume grows
        // with the index while the market cap falls, so Ethereum leads an order by market cap.
        state->setSupportedChains(coins);
        // The page reads these fields when it is mounted, so they have to be back at their start
        // values before a test adds its wallet.
        resetHomeState(state);

        auto &s = HomeServices::current();
        // Assigning a fresh struct drops fakes set earlier, also the ones a single test adds, such
        // as scanQr or addContact. s is a reference, so the assignments below go straight into the
        // services the home looks up.
        s = HomeServices{};
        s.clipboard = &clipboard;
        // Stands in for the home's full refresh. The call is counted before the outcome is
        // decided, so a failing refresh counts too. On success it writes nextTotal and lowers the
        // flag inside state->update.
        s.updateAllBalances = [this]() -> QCoro::Task<> {
            ++fullRefreshes;
            if (failFullRefresh) {
                // The flag is raised before the throw and left up, as by a refresh that breaks off
                // halfway. Lowering it is then up to the home, which is what the failing-start
                // test looks at.
                state->setIsUpdatingBalances(true);
                throw std::runtime_error("market data unreachable");
            }
            // A locked wallet keeps the total it had. Tests that mount a locked home can therefore
            // leave nextTotal alone until the unlock.
            if (state->isUnlocked())
                state->setFiatTotal(nextTotal);
            state->update([this] { state->setIsUpdatingBalances(false); });
            co_return;
        };
        // Stands in for one row's refresh. It reads no balance itself: a test changes the
        // account's balance beforehand and awaiting the callback lets the page show it. The chain
        // is noted before the possible throw, so refreshedChains also grows on a failed read.
        s.updateBalance = [this](pelko::services::AsyncCallback callback, ChainDataStruct chain) -> QCoro::Task<> {
            refreshedChains << enumName(*chain.id());
            if (failRowRefresh)
                throw std::runtime_error("no account");
            co_await callback();
        };
        // Counts the requests per chain, so that a chart loaded twice shows up as 2 under its
        // name. The two points returned are what the chart test later finds as a pointCount of 2.
        s.getPriceChartData = [this](ChainDataStruct chain, int days) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
            chartRequests[enumName(*chain.id())] += 1;
            EXPECT_EQ(days, 7);
            co_return QList<PriceChartDataStructPtr>{std::make_shared<PriceChartDataStruct>(1.0, 1000),
                                                     std::make_shared<PriceChartDataStruct>(2.0, 2000)};
        };
        // Notes which coin the dialog was opened with. A null chain means that no coin was
        // preselected and is noted as "list", so the tests can tell "opened at its list" from "not
        // opened at all", which leaves the list empty.
        s.openSendDialog = [this](ChainDataStructPtr chain, std::optional<double>, QString, QString, bool) -> QCoro::Task<> {
            sendDialogs << (chain ? enumName(*chain->id()) : QStringLiteral("list"));
            co_return;
        };
        s.openReceiveDialog = [this](ChainDataStructPtr chain, bool) -> QCoro::Task<> {
            receiveDialogs << (chain ? enumName(*chain->id()) : QStringLiteral("list"));
            co_return;
        };
        // The unlock sheet and the connect element reach no network either.
        installOfflineUnlock().updateBalances = [this](CVAppState *) -> QCoro::Task<> {
            // Counted apart from fullRefreshes, so a test can tell the unlock's own balance read
            // from the home's refresh. Unlike the full refresh above, it writes the total without
            // looking at isUnlocked.
            ++unlockBalanceReads;
            state->setFiatTotal(nextTotal);
            co_return;
        };
    }

    void TearDown() override
    {
        // The page goes first, while its services are still in place. They are then emptied
        // because the fakes hold this and a pointer to the clipboard member, both of which end
        // with the test. The base is torn down last, after everything built on it.
        harness.reset();
        HomeServices::current() = HomeServices{};
        removeOfflineUnlock();
        ScreenFixture::TearDown();
    }

    // One wallet holding every fixture coin; Bitcoin and Solana funded, the rest at 0.
    WalletStructPtr addWallet(std::optional<Fiats> fiat = std::nullopt, const QString &alias = QStringLiteral("Main"))
    {
        // One entry per coin, in the order of coins. The tests lean on that order later:
        // accounts()[2] is Bitcoin's account and accounts()[12] that of USDT, so a coin inserted
        // before them in the fixture would shift both.
        QList<std::optional<double>> balances(coins.size(), 0.0);
        balances[1] = 12.5; // Solana
        balances[2] = 0.5;  // Bitcoin
        auto wallet = walletFixture(coins, balances);
        wallet->setAlias(alias);
        // Gives each account an address that names its chain, for example "addr-Solana", so a test
        // that copies an address can see which row it came from.
        for (const auto &a : wallet->accounts())
            a->setAddress(QStringLiteral("addr-") + enumName(*a->chain()));
        return useWallet(wallet, fiat);
    }

    // The fixture wallet stored with a password record and a keystore, so the real unlock sheet
    // can open it.
    WalletStructPtr addStoredWallet(Fiats fiat)
    {
        // addWallet also makes the wallet the current one. The list and the current wallet are
        // emptied again, so that the service below stores it into an empty state and
        // wallets().first() is then certain to be the stored wallet.
        auto wallet = addWallet(fiat);
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        // waitFor blocks and runs the event loop until the task is done, so the wallet is stored
        // before the next lines read it. The password is the one the unlock tests type later, and
        // the phrase is the widely known BIP-39 test phrase.
        QCoro::waitFor(pelko::services::addWallet(state, wallet, kPassword,
            QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about")));
        // Index, current wallet and the set-up flag change in one update, so listeners don't see a
        // current wallet without its index. isUnlocked stays false: the home starts locked and the
        // test has to go through the sheet.
        state->update([&] {
            state->setCurrentWalletIndex(0);
            state->setCurrentWallet(state->wallets().first());
            state->setHasSetupWallet(true);
        });
        return state->currentWallet();
    }

    // Types the password into the open unlock sheet and confirms.
    void unlockThroughTheSheet(const QString &password)
    {
        // Returns once the password is typed and confirmed, not when it has been checked; callers
        // wait for the result themselves. The sheet must already have been opened by a click. A
        // failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(ui().waitFor("unlockPasswordFieldInput"));
        settle();
        typeIntoUnlockSheet(password);
    }


    // Mounts the home of one layout and lets it settle, which includes the start's refresh through
    // the fake. Whatever the page should start with has to be set before. A test that mounts again
    // first calls harness.reset() to drop the old page.
    void mount(bool desktop)
    {
        ASSERT_TRUE(ui().mountLayout(QStringLiteral("Home"), QStringLiteral("HomeDesktop"), QStringLiteral("homePage"),
                                     QStringLiteral("homeDesktopPage"), desktop));
        settle();
    }

    // mount, press, chooseSort and search end with this, so a test can read the page right after
    // them. After ui().click, a state->update() or a window resize the tests call it themselves.
    void settle() { ui().rest(120); }

    // Object names such as assetBalance are the same in each row, so a row's text has to be read
    // with that row as `in`. Names that occur once on the page, such as homeTotal, need no parent.
    QString text(const QString &objectName, QQuickItem *in = nullptr) { return ui().textIn(in, objectName); }
    // Presses a CorvaneIconButton found by name (inside `in` when given).
    void press(const QString &objectName, QQuickItem *in = nullptr)
    {
        ASSERT_TRUE(ui().press(objectName, in)) << objectName.toStdString();
        settle();
    }

    // An action button of the home (a captioned circle).
    void pressAction(const QString &objectName) { press(QStringLiteral("pinkButton"), ui().find(objectName)); }
    // A button that isn't on the page counts as not enabled, so a missing item gives false instead
    // of a crash.
    bool actionEnabled(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        return item && item->isEnabled();
    }

    // Rows are named after the enum value and not after the coin's shown name: the row titled "BNB
    // Chain" is homeRow_Binance. The result is null when the coin isn't listed, for example after
    // a search.
    QQuickItem *row(Chains chain) { return ui().find(QStringLiteral("homeRow_") + enumName(chain)); }

    // The listed rows, top to bottom.
    QStringList rowOrder()
    {
        // Reads the order from the screen instead of from the model, so a list that was sorted but
        // not laid out anew would be noticed.
        QQuickItem *rows = ui().find(QStringLiteral("homeRows"));
        QList<QQuickItem *> items;
        // A std::function, because a lambda held by auto can't call itself by name. The walk goes
        // down until it meets a visible row and doesn't look inside that row, so a row is listed
        // once.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            for (QQuickItem *c : i->childItems()) {
                if (c->objectName().startsWith(QLatin1String("homeRow_")) && c->isVisible())
                    items << c;
                else
                    walk(c);
            }
        };
        // When nothing is listed the container may be absent; the result is then an empty list,
        // which the search tests expect.
        if (rows)
            walk(rows);
        // The order of child items says nothing about their place on the screen. The rows are
        // therefore sorted by their top edge in scene coordinates, which also compares rows that
        // have different parents.
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList out;
        // The prefix "homeRow_" has 8 characters, so "homeRow_Bitcoin" becomes "Bitcoin".
        for (QQuickItem *i : items)
            out << i->objectName().mid(8);
        return out;
    }

    // With PELKO_HOME_SHOTS set to a folder: pictures of the home at both sizes and in both themes.
    void shots(const QString &name, bool desktop)
    {
        // Without the variable this returns at once, so ordinary tests can call it and pay nothing
        // for it. It must be called while a home is mounted, since it takes the window as it
        // stands.
        const QString dir = qEnvironmentVariable("PELKO_HOME_SHOTS");
        if (dir.isEmpty())
            return;
        // The size goes into the file name and nowhere else; the window keeps the size mount gave
        // it. With the name "phone-locked" the dark picture is called
        // phone-locked-390x844-dark.png.
        const QSize size = desktop ? QSize(1280, 800) : QSize(390, 844);
        for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
            CorvaneTheme::instance()->setThemeMode(mode);
            // The new theme has to reach the items and be drawn before the window is grabbed, or
            // the picture would show the theme before it.
            ui().processEvents(400);
            ui().grab(QStringLiteral("%1/%2-%3x%4-%5.png").arg(dir, name).arg(size.width()).arg(size.height())
                          .arg(mode == CorvaneTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        // The theme belongs to a shared instance, so it is put back to light for whatever runs
        // next.
        CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
    }

    // The key is the sort key as the menu's object names carry it, with its spaces and capitals:
    // "Portfolio Value" looks for sortItem_Portfolio Value. A key that isn't offered fails the
    // assertion, for example that one while the wallet is locked.
    void chooseSort(const QString &key)
    {
        ASSERT_TRUE(ui().pointAndClick(QStringLiteral("homeSortLabel")));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("sortMenu")));
        settle(); // the menu takes its size and place
        ASSERT_TRUE(ui().click(QStringLiteral("sortItem_") + key));
        settle();
    }

    // Replaces the query instead of adding to it: select all and Backspace empty the field first.
    // search("") therefore clears the filter. The characters go through toLatin1, so a query has
    // to consist of Latin-1 characters.
    void search(const QString &query)
    {
        QQuickItem *field = ui().find(QStringLiteral("searchField"));
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        QTest::keyClick(ui().window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui().window(), Qt::Key_Backspace);
        for (QChar c : query)
            QTest::keyClick(ui().window(), c.toLatin1());
        ui().advance(100); // the search field's own delay
        settle();
    }

    // The home's services hold a pointer to this member, which is why TearDown replaces them
    // before the fixture is destroyed.
    pelko::platform::MemoryClipboard clipboard;
    // Starts and presses of the refresh icon both count here, failed ones included. A mounted home
    // adds 1 by itself, so tests compare with that in mind.
    int fullRefreshes = 0;
    bool failFullRefresh = false;
    bool failRowRefresh = false;
    // What the fakes write as the total. With an unlocked wallet the refresh on mounting
    // overwrites fiatTotal with it, so a test that wants to see its own total sets both to the
    // same value.
    double nextTotal = 1234.5;
    int unlockBalanceReads = 0;
    static inline const QString kPassword = QStringLiteral("Abcdef1!");
    QStringList refreshedChains;
    QStringList sendDialogs;
    QStringList receiveDialogs;
    // Keyed by the chain's enum name. The size tells how many coins asked for a chart, the values
    // how often each of them did.
    QMap<QString, int> chartRequests;
};

// A plain TEST: the text functions need no page, state or services, so the fixture is left out.
TEST(HomeTexts, TotalsChangesAndMoneyFollowEachLayoutsRules)
{
    struct Change { double percent; QString phone; bool phonePositive; QString desktop; bool desktopPositive; };
    // The layouts part at zero: the phone shows "0.0%" without a sign and doesn't count it as
    // positive, the desktop shows "+0.0%" and does. -0.0 has to behave like 0, with no minus. A
    // value with more decimals is shown as it is, so -1.234567 isn't rounded to two places.
    const Change changes[] = {
        {2.5, "+2.5%", true, "+2.5%", true},
        {0, "0.0%", false, "+0.0%", true},
        {-0.0, "0.0%", false, "+0.0%", true},
        {-1.234567, "-1.234567%", false, "-1.234567%", false},
    };
    for (const Change &c : changes) {
        EXPECT_EQ(home::changeText(c.percent, false), c.phone) << c.percent;
        EXPECT_EQ(home::changeIsPositive(c.percent, false), c.phonePositive) << c.percent;
        EXPECT_EQ(home::changeText(c.percent, true), c.desktop) << c.percent;
        EXPECT_EQ(home::changeIsPositive(c.percent, true), c.desktopPositive) << c.percent;
    }
    struct Money { double value; QString symbol; QString text; };
    // Money is rounded to at most two decimals, with trailing zeros dropped: 1234567.891 gives
    // 1,234,567.89, 1234.567 gives 1,234.57 and 1234.5 keeps its single decimal. What rounds to
    // zero is a bare 0, so -0.001 shows as €0 and not as €-0.
    const Money money[] = {
        {1234.5, "$", "$1,234.5"}, {0, "$", "$0"}, {1234567.891, "$", "$1,234,567.89"},
        {0.004, "$", "$0"}, {-0.001, "€", "€0"}, {1234.567, "€", "€1,234.57"},
    };
    for (const Money &m : money)
        EXPECT_EQ(home::moneyText(m.value, m.symbol), m.text) << m.value;
}

TEST_F(HomeTest, WithoutWalletThePhoneWelcomesAndOnlySwapWorks)
{
    // The state is used as SetUp left it: no wallet and hasSetupWallet false. The flag matters for
    // the welcome, which a locked home with a wallet set up before doesn't show.
    mount(false);
    EXPECT_EQ(text("homeWelcome"), "Welcome!");
    EXPECT_NE(ui().find("homeConnectPill"), nullptr);
    EXPECT_EQ(ui().find("homeUnlockPill"), nullptr);
    EXPECT_EQ(ui().find("topUser"), nullptr);
    EXPECT_EQ(ui().find("homeHideZero"), nullptr);
    EXPECT_FALSE(actionEnabled("homeSend"));
    EXPECT_FALSE(actionEnabled("homeReceive"));
    EXPECT_EQ(ui().find("homeScan"), nullptr) << "no camera scanner on this platform";
    // Rows carry no account: no balance, no refresh.
    ASSERT_NE(row(Chains::Bitcoin), nullptr);
    // The search is limited to the row. The whole row is still listed, so price and change can
    // show without a wallet; the parts that need an account are left out.
    EXPECT_EQ(UiHarness::findIn(row(Chains::Bitcoin), "assetBalance"), nullptr);
    EXPECT_EQ(UiHarness::findIn(row(Chains::Bitcoin), "assetRefresh"), nullptr);
    EXPECT_EQ(fullRefreshes, 1) << "the start refreshes prices once";

    // Swap needs no wallet, unlike Send and Receive, which are disabled above.
    pressAction("homeSwap");
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Swap");
}

TEST_F(HomeTest, LockedUnlocksThroughTheUnlockSheetIntoTheTotalInTheWalletsCurrency)
{
    addStoredWallet(Fiats::EUR);
    mount(false);
    EXPECT_EQ(ui().find("homeWelcome"), nullptr) << "a wallet was set up before";
    EXPECT_EQ(ui().find("homeTotal"), nullptr);
    EXPECT_TRUE(actionEnabled("homeSend"));
    EXPECT_EQ(UiHarness::findIn(row(Chains::Bitcoin), "assetBalance"), nullptr) << "locked rows show no balance";
    // The base for the later wait for 2: one refresh belongs to the start, the second has to come
    // from the unlock. An ASSERT, because the wait would mean nothing with another number here.
    ASSERT_EQ(fullRefreshes, 1);

    // A wrong password keeps the sheet open and the home locked.
    ASSERT_TRUE(ui().click("homeUnlockPill"));
    unlockThroughTheSheet(QStringLiteral("Wrong1!x"));
    // The check runs the key derivation on a worker: wait for its answer, not for a fixed time.
    EXPECT_TRUE(ui().waitFor("unlockError")) << "the wrong password was read";
    EXPECT_FALSE(state->isUnlocked());
    EXPECT_NE(ui().find("unlockSheet"), nullptr);

    // The wrong password is still in the field. It is selected and deleted first, or the right one
    // would be typed behind it and the second try would fail as well.
    QQuickItem *field = ui().find("unlockPasswordFieldInput");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    QTest::keyClick(ui().window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ui().window(), Qt::Key_Backspace);
    unlockThroughTheSheet(kPassword);
    // The sheet fades on the application's clock, which the test moves by hand. The condition
    // therefore advances it on each try, or the sheet would stay in the tree however long the wait
    // lasts.
    ASSERT_TRUE(ui().waitUntil([&] {
        ui().advance(100); // the sheet's fade
        return state->isUnlocked() && !ui().find("unlockSheet");
    }));
    ASSERT_TRUE(ui().waitFor("homeTotal"));
    ASSERT_TRUE(ui().waitUntil([&] { return fullRefreshes == 2; }, 3000)) << "the closed sheet is followed by a full refresh";
    settle();
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Home");
    EXPECT_EQ(text("homeTotal"), "€1,234.5");
    EXPECT_EQ(text("homeFiatCode"), "EUR");
    EXPECT_EQ(ui().find("homeUnlockPill"), nullptr);
    // The figures belong together: 0.5 BTC at €64,250 is worth €32,125. Ethereum has an account
    // with a known balance of zero, which shows as "0.0" once unlocked.
    EXPECT_EQ(text("assetBalance", row(Chains::Bitcoin)), "0.5");
    EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "€32,125");
    EXPECT_EQ(text("assetPrice", row(Chains::Bitcoin)), "€64,250");
    EXPECT_EQ(text("assetBalance", row(Chains::Ethereum)), "0.0");
    EXPECT_NE(ui().find("homeHideZero"), nullptr);
}

TEST_F(HomeTest, DesktopUnlocksThroughTheConnectElementIntoTheTotal)
{
    addStoredWallet(Fiats::EUR);
    // Differs from the default of 1234.5, so the total read at the end can be told from a value
    // some other test expects.
    nextTotal = 987.25;
    mount(true);
    EXPECT_EQ(ui().find("homeTotal"), nullptr);
    ASSERT_NE(ui().find("connectPill"), nullptr);
    EXPECT_EQ(text("connectPillLabel"), "Unlock wallet");

    ASSERT_TRUE(ui().click("connectPill"));
    unlockThroughTheSheet(kPassword);
    ASSERT_TRUE(ui().waitUntil([&] {
        ui().advance(100); // the sheet's fade
        return state->isUnlocked() && !ui().find("unlockSheet");
    }));
    ASSERT_TRUE(ui().waitFor("homeTotal"));
    settle();
    // On the desktop the balances are read by the unlock itself, through the service that
    // installOfflineUnlock provides, and exactly once.
    EXPECT_EQ(unlockBalanceReads, 1);
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "HomeDesktop");
    EXPECT_EQ(text("homeTotal"), "€987.25");
    EXPECT_EQ(text("homeFiatCode"), "EUR");
    EXPECT_EQ(ui().find("connectPill"), nullptr) << "the element turns into the current-wallet button";
    EXPECT_EQ(text("assetAmount", row(Chains::Bitcoin)), "0.5 BTC");
    EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "€32,125");
}

// A backend and nodes that take the requests and never answer: the unlock's synchronisation and
// balance refresh hold the sheet only until its own deadline on the application's clock; then the
// home shows unlocked while both go on, and what fails late is told as a failed refresh is.
TEST_F(HomeTest, WithABackendAndNodesThatNeverAnswerTheUnlockOpensTheHomeAtItsDeadline)
{
    addStoredWallet(Fiats::EUR);
    // Two answers the test holds back and gives later. The coroutines below wait on them by
    // reference, so both are settled before the test ends: the first with an error, the second
    // with a value.
    corvane::async::AsyncResult<bool> syncAnswer, balanceAnswer;
    int syncCalls = 0;
    // Replaces the synchronisation step of the unlock. syncCalls tells when the password check is
    // over and the unlock has come to this point, which the test waits for before it moves the
    // clock.
    OnboardingServices::current().syncWalletConfigs = [&](QString) -> QCoro::Task<> {
        ++syncCalls;
        co_await syncAnswer;
    };
    // After the wait the lambda goes on and reads nextTotal at that moment, not when it was
    // called. Its captures live in the installed service, which therefore has to stay in place
    // until balanceAnswer is given.
    WalletScreensServices::current().updateBalances = [&](CVAppState *) -> QCoro::Task<> {
        ++unlockBalanceReads;
        co_await balanceAnswer;
        state->update([this] { state->setFiatTotal(nextTotal); });
    };
    mount(true);
    ASSERT_TRUE(ui().click("connectPill"));
    unlockThroughTheSheet(kPassword);
    // The password check runs on a worker: the clock stands still until the sync is asked.
    ASSERT_TRUE(ui().waitUntil([&] { return syncCalls == 1; }));

    // Goes to 100 ms before the deadline. The home must still be locked, the sheet open and the
    // balances not yet asked for, since the synchronisation before them hasn't answered.
    ui().advance(UnlockBottomSheetModel::kSettleDeadlineMs - 100);
    EXPECT_FALSE(state->isUnlocked()) << "the order of steps holds within the deadline";
    EXPECT_NE(ui().find("unlockSheet"), nullptr);
    EXPECT_EQ(unlockBalanceReads, 0) << "the balances follow the synchronisation";

    // The remaining 100 ms reach the deadline. The home opens although neither of the two answers
    // has come.
    ui().advance(100);
    ASSERT_TRUE(ui().waitUntil([&] {
        ui().advance(100); // the sheet's fade
        return state->isUnlocked() && !ui().find("unlockSheet");
    }, 2000));
    ASSERT_TRUE(ui().waitFor("homeTotal"));

    // The backend fails late: told as a failed synchronisation is; the balances are asked next.
    syncAnswer.setError(std::make_exception_ptr(std::runtime_error("backend unreachable")));
    // The error ends the wait for the synchronisation, and the unlock's work goes on to its next
    // step although the sheet is long closed: a failed synchronisation doesn't keep the balances
    // from being read.
    ASSERT_TRUE(ui().waitUntil([&] { return unlockBalanceReads == 1; }, 2000));
    EXPECT_TRUE(ui().waitUntil([&] {
        return lastToast().description == QStringLiteral("Your contacts and settings could not be synchronised; they will sync later.");
    }, 2000)) << lastToast().title.toStdString();
    // Set before the answer is given, because the waiting coroutine reads nextTotal as soon as it
    // resumes. The value differs from the default 1234.5, so the total on the page proves that the
    // late answer arrived.
    nextTotal = 987.25;
    balanceAnswer.setValue(true);
    EXPECT_TRUE(ui().waitUntil([&] { return text("homeTotal") == QStringLiteral("€987.25"); }, 2000)) << text("homeTotal").toStdString();
}

TEST_F(HomeTest, TheHiddenTotalSurvivesARestartOnBothLayouts)
{
    addWallet();
    state->setIsUnlocked(true);
    state->setFiatTotal(1234.5);
    nextTotal = 1234.5;
    mount(false);
    EXPECT_EQ(text("homeTotal"), "$1,234.5");
    press("homeEye");
    EXPECT_EQ(text("homeTotal"), "******");
    // The phone hides amounts behind six stars, the desktop further down behind five. The number
    // of stars is fixed and tells nothing about the length of the amount.
    EXPECT_EQ(text("assetBalance", row(Chains::Bitcoin)), "******");
    EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "******");
    EXPECT_EQ(text("assetPrice", row(Chains::Bitcoin)), "$64,250") << "prices stay visible";
    harness.reset();

    // The writes are finished before a second state reads the same store; otherwise it could read
    // the value from before the eye was pressed.
    QCoro::waitFor(state->flushWrites());
    // A second state object plays the restarted application. It is there to show that the choice
    // was stored.
    CVAppState restarted;
    QCoro::waitFor(restarted.initializePersistedState(&store));
    EXPECT_TRUE(restarted.hideBalance());

    mount(true);
    EXPECT_EQ(text("homeTotal"), "*****");
    EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "*****");
    EXPECT_EQ(text("assetAmount", row(Chains::Bitcoin)), "*****");
    // Pressing the eye on the desktop undoes what was hidden on the phone: both layouts share the
    // one hideBalance field.
    press("homeEye");
    EXPECT_EQ(text("homeTotal"), "$1,234.5");
    EXPECT_EQ(text("assetAmount", row(Chains::Bitcoin)), "0.5 BTC");
}

TEST_F(HomeTest, TheDesktopTotalOfAWalletWithoutAliasIsZero)
{
    // The alias is empty here while the wallet is unlocked and the total is 1234.5. The two
    // layouts differ on this: the desktop takes such a wallet's total as 0, the phone shows it.
    addWallet(Fiats::EUR, QString());
    state->setIsUnlocked(true);
    state->setFiatTotal(1234.5);
    nextTotal = 1234.5;
    mount(true);
    EXPECT_EQ(text("homeTotal"), "€0");
    harness.reset();
    mount(false);
    EXPECT_EQ(text("homeTotal"), "€1,234.5") << "the phone shows the total";
}

// A price never read is unknown, not $0: its price, change and any value built on it show "-",
// and so does the total while a held asset has no price. A zero balance is worth 0 whatever the
// price; once the price is read the figures show as usual.
TEST_F(HomeTest, APriceNeverReadShowsAsUnknownOnBothLayouts)
{
    addWallet(Fiats::EUR);
    state->setIsUnlocked(true);
    state->setFiatTotal(0);
    // The refresh on mounting writes nextTotal, so it has to be 0 as well for the total to stay
    // without a figure.
    nextTotal = 0;
    for (const Chains id : {Chains::Bitcoin, Chains::Ethereum})
        chain(id)->setFiatRate(std::nullopt).setPercent24h(std::nullopt).setVolume24(std::nullopt);
    // Both coins have lost their price, but they differ in their balance. Bitcoin is held (0.5),
    // so its value and the total can't be known. Ethereum stands at 0, and zero times an unknown
    // price is still €0.
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // Drops the home of the pass before. It stands at the start of the pass because the second
        // loop also follows a home that is still mounted.
        harness.reset();
        mount(desktop);
        EXPECT_EQ(text("homeTotal"), "-") << "Bitcoin is held and has no price";
        EXPECT_EQ(text("assetPrice", row(Chains::Bitcoin)), "-");
        EXPECT_EQ(text("assetChange", row(Chains::Bitcoin)), "-");
        EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "-");
        EXPECT_EQ(text("assetPrice", row(Chains::Ethereum)), "-");
        EXPECT_EQ(text("assetValue", row(Chains::Ethereum)), "€0") << "nothing is worth nothing";
        EXPECT_NE(text("assetPrice", row(Chains::Solana)), "-") << "a price read shows";
        if (desktop)
            EXPECT_EQ(text("assetVolume", row(Chains::Bitcoin)), "-");
    }

    // Read at last: the figures show, the total too.
    chain(Chains::Bitcoin)->setFiatRate(64250.0).setPercent24h(0.0);
    state->setFiatTotal(1234.5);
    nextTotal = 1234.5; // what the home's refresh on mounting sets
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop read" : "phone read");
        harness.reset();
        mount(desktop);
        // Ethereum still has no price at this point. It doesn't hold the total back, since its
        // balance is 0; a missing price matters for held coins.
        EXPECT_EQ(text("homeTotal"), "€1,234.5");
        EXPECT_EQ(text("assetPrice", row(Chains::Bitcoin)), "€64,250");
        EXPECT_EQ(text("assetChange", row(Chains::Bitcoin)), desktop ? "+0.0%" : "0.0%");
        EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "€32,125");
    }
}

TEST_F(HomeTest, FavouritesComeFirstAndNameOrdersByCharacterCode)
{
    addWallet();
    state->setFavoriteTokens({Chains::Litecoin, Chains::Dash});
    mount(false);
    QStringList order = rowOrder();
    ASSERT_GE(order.size(), 3);
    // The favourites come in the order they were set, Litecoin before Dash, although that isn't
    // the order of the names. Ethereum follows as the first coin of the list that isn't a
    // favourite.
    EXPECT_EQ(order.mid(0, 3), QStringList({"Litecoin", "Dash", "Ethereum"}));
    EXPECT_EQ(text("homeSortLabel"), "Sort");

    // Locked: no "Portfolio value".
    ASSERT_TRUE(ui().click("homeSortLabel"));
    ASSERT_TRUE(ui().waitFor("sortMenu"));
    settle();
    // The item is missing from the menu, not merely disabled: a locked wallet shows no values to
    // sort by.
    EXPECT_EQ(ui().find("sortItem_Portfolio Value"), nullptr);
    ASSERT_NE(ui().find("sortItem_24 H Volume"), nullptr);
    ASSERT_TRUE(ui().click("sortItem_Name"));
    settle();
    EXPECT_EQ(text("homeSortLabel"), "Name");
    // rowOrder gives enum names while the list sorts by shown names, so Binance stands here for
    // "BNB Chain". Compared by character code, "N" (78) comes before "i" (105), which puts it
    // ahead of "Bitcoin".
    order = rowOrder();
    ASSERT_GE(order.size(), 4);
    // "BNB Chain" before "Bitcoin": capitals first; favourites take no precedence.
    EXPECT_EQ(order.mid(0, 4), QStringList({"Arbitrum", "Binance", "Bitcoin", "Cardano"}));
    EXPECT_LT(order.indexOf("Binance"), order.indexOf("Bitcoin"));

    chooseSort("24 Change");
    EXPECT_EQ(text("homeSortLabel"), "24 Change");

    // A new home starts in the default order.
    harness.reset();
    mount(false);
    EXPECT_EQ(text("homeSortLabel"), "Sort");
    EXPECT_EQ(rowOrder().mid(0, 2), QStringList({"Litecoin", "Dash"}));
}

TEST_F(HomeTest, PortfolioValueIsOfferedOnlyWhileUnlockedAndOrdersByHolding)
{
    addWallet();
    state->setIsUnlocked(true);
    mount(true);
    chooseSort("Portfolio Value");
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "HomeDesktop");
    // Two coins have a balance, and the others are worth 0 and follow them. Bitcoin's 0.5 at
    // $64,250 makes $32,125 and outweighs the 12.5 Solana.
    EXPECT_EQ(rowOrder().mid(0, 2), QStringList({"Bitcoin", "Solana"}));
}

TEST_F(HomeTest, SearchAndHideZeroValuesFilterTheList)
{
    addWallet();
    state->setIsUnlocked(true);
    mount(false);
    search("bit");
    // The search finds the text anywhere in the name and ignores case: "bit" is also found inside
    // "Arbitrum".
    EXPECT_EQ(rowOrder(), QStringList({"Bitcoin", "Arbitrum", "ArbitrumEth"}));
    EXPECT_NE(ui().find("homeDivider"), nullptr);

    search("zzz");
    EXPECT_TRUE(rowOrder().isEmpty());
    EXPECT_EQ(text("emptyListText"), "More tokens coming soon.");
    EXPECT_EQ(ui().find("homeDivider"), nullptr);

    search("");
    // The search is emptied first, so the filter works on the whole list. Solana comes before
    // Bitcoin because the default order is that of the coins, not of their value.
    ASSERT_TRUE(ui().click("homeHideZero"));
    settle();
    EXPECT_EQ(rowOrder(), QStringList({"Solana", "Bitcoin"}));

    // No funded asset at all: the empty text.
    for (const auto &a : state->currentWallet()->accounts())
        a->setBalance(0);
    // Changing an account's balance tells nobody. The update makes the page read the wallet again
    // and drop the two rows that were left.
    state->update();
    settle();
    EXPECT_TRUE(rowOrder().isEmpty());
    EXPECT_EQ(text("emptyListText"), "More tokens coming soon.");
}

TEST_F(HomeTest, DesktopSearchAndHiddenAssetsAndItsOwnEmptyText)
{
    addWallet();
    coins[0]->setIsSelected(false); // Ethereum not shown
    mount(true);
    EXPECT_FALSE(rowOrder().contains("Ethereum"));
    search("eth");
    // "eth" is found in "Tether", whose row is named USDT. Ethereum would match as well but stays
    // out, because a coin that isn't selected isn't brought back by a search.
    EXPECT_EQ(rowOrder(), QStringList({"ArbitrumEth", "USDT"})) << "Tether matches too";
    search("nothing like it");
    // The desktop text ends without a full stop, the phone's with one, so the two can't be
    // compared with the same string.
    EXPECT_EQ(text("emptyListText"), "More tokens coming soon");
}

TEST_F(HomeTest, RowRefreshShowsItsToastAndAlwaysClearsItsFlag)
{
    addWallet();
    state->setIsUnlocked(true);
    mount(false);
    QQuickItem *bitcoin = row(Chains::Bitcoin);
    ASSERT_NE(bitcoin, nullptr);
    // Changed without telling the page, so 0.75 can appear in the row only through the refresh
    // pressed next.
    state->currentWallet()->accounts()[2]->setBalance(0.75); // what the read brings
    press("assetRefreshButton", bitcoin);
    EXPECT_EQ(refreshedChains, QStringList({"Bitcoin"}));
    EXPECT_EQ(lastToast().title, "Balance");
    EXPECT_EQ(lastToast().description, "Getting Bitcoin balance...");
    EXPECT_EQ(text("assetBalance", bitcoin), "0.75");
    // isRefreshing belongs to the row's own model and is apart from the state's
    // isUpdatingBalances, which covers a full refresh. It must be down after a successful read and
    // after a failed one, or the row would stay busy for good.
    EXPECT_FALSE(bitcoin->property("row").value<QObject *>()->property("isRefreshing").toBool());

    failRowRefresh = true;
    press("assetRefreshButton", bitcoin);
    // The second call is noted before the fake throws, so 2 proves that the press did reach the
    // service and that the flag was lowered after a real failure.
    EXPECT_EQ(refreshedChains.size(), 2);
    EXPECT_FALSE(bitcoin->property("row").value<QObject *>()->property("isRefreshing").toBool());
    ASSERT_NE(UiHarness::findIn(bitcoin, "assetRefreshButton"), nullptr) << "the icon is back after a failed read";

    // Nothing while a full refresh runs.
    state->update([&] { state->setIsUpdatingBalances(true); });
    settle();
    EXPECT_EQ(UiHarness::findIn(bitcoin, "assetRefreshButton"), nullptr) << "the animation shows instead";
    // The button is hidden now, so the row's method is called directly. This tests the method's
    // own guard: the count stays at 2, where a guard that relied on the hidden button would let a
    // third call through.
    QMetaObject::invokeMethod(bitcoin->property("row").value<QObject *>(), "refreshBalance",
                              Q_ARG(QVariant, bitcoin->property("chain")));
    settle();
    EXPECT_EQ(refreshedChains.size(), 2);
}

TEST_F(HomeTest, AFailingStartLeavesNoFlagSetAndStillShowsThePage)
{
    addWallet();
    state->setIsUnlocked(true);
    failFullRefresh = true;
    // The fake leaves isUpdatingBalances up and throws, so the flag is down afterwards only if the
    // home lowered it. The row shows that the page was built in spite of the failed start.
    for (bool desktop : {false, true}) {
        mount(desktop);
        EXPECT_FALSE(state->isUpdatingBalances()) << desktop;
        EXPECT_NE(ui().find("homeRefreshButton"), nullptr) << desktop;
        EXPECT_NE(row(Chains::Bitcoin), nullptr) << desktop;
        harness.reset();
    }
    // The refresh icon fails the same way and clears the flag too.
    mount(false);
    press("homeRefreshButton");
    // Phone, desktop and phone again make three starts, and the press is the fourth call. A home
    // that got stuck after a failure would stop short of that.
    EXPECT_EQ(fullRefreshes, 4) << "three starts and the icon";
    EXPECT_FALSE(state->isUpdatingBalances());
}

// The Load page's price step and the home's first refresh both ask for prices at every start: a
// market service that is down is one failure, shown once.
TEST_F(HomeTest, APriceFailureAtStartIsShownOnce)
{
    addWallet(); // locked: the home's refresh asks for prices only
    chainlib::test::HttpDouble market;
    // The market service answers, but with status 503, so the price request fails at once instead
    // of running into a timeout.
    market.reply("GET", "/api/v3/coins/markets",
                 chainlib::test::Reply::json(chainlib::Json{{"error", "service unavailable"}}, 503));
    pelko::services::installMarketData(QString::fromStdString(market.url()));
    // The hook and the host are global, so they are put back by a guard, which also runs when an
    // ASSERT leaves the test early.
    const auto restore = qScopeGuard([] {
        pelko::WalletServiceHooks::current().getFiatPrice = nullptr;
        CoinDataGroup::setHost(pelko::Deployment().marketDataUrl());
    });
    HomeServices::current().updateAllBalances = nullptr; // the real refresh
    pelko::services::pricesFailureBegins(state, false);   // no episode left by an earlier test
    const auto endEpisode = qScopeGuard([this] { pelko::services::pricesFailureBegins(state, false); });

    // The application's own Load steps over the fixture's chains and wallet.
    struct StartServices : StateLoadServices
    {
        using StateLoadServices::StateLoadServices;
        QCoro::Task<void> initChainsAndProviders() override { co_return; }
        bool hasStoredWallets() const override { return false; }
    };
    // The Load page runs for real on these services; the overrides above keep it from replacing
    // the fixture's chains. The width of 1280 sends it on to the desktop home.
    auto start = std::make_shared<StartServices>(state);
    start->windowWidthFn = [] { return 1280.0; };
    ui();
    LoadModel::setServices(start);
    ASSERT_TRUE(ui().mountApp(1280, 800));
    AppStateNotifier::instance()->stopShowingSplashImage();
    // Two requests are awaited, one from the Load step and one from the home's refresh, and the
    // refresh has to be over as well. Reading the toasts sooner could miss a second one that was
    // still on its way.
    ASSERT_TRUE(ui().waitUntil([&] {
        return CVRouter::instance()->topRouteName() == QLatin1String("HomeDesktop") && market.requests().size() >= 2
               && !state->isUpdatingBalances();
    })) << market.requests().size();
    settle();

    QStringList priceToasts;
    // "rice" matches both "Price" and "price", so a toast about prices counts wherever the word
    // stands in its text.
    for (const QString &toast : shownToasts())
        if (toast.contains(QLatin1String("rice")))
            priceToasts << toast;
    EXPECT_EQ(priceToasts, QStringList{"Loading failed / Prices could not be loaded."});

    // The failure lasts: the next refresh says nothing more.
    ToastOverlayModel::instance()->clear();
    // The same refresh again, with the service still down. The overlay was emptied just before, so
    // an empty list means that this failure raised no new toast.
    QCoro::waitFor(pelko::services::updateAllBalances(state));
    EXPECT_EQ(shownToasts(), QStringList{});
}

// While a price request hangs, no animation runs where it cannot be seen. The desktop home is
// busy from its first frame; its total's refresh control, hidden until a wallet is unlocked, once
// ran its animation unseen for as long as the request lasted, drawing the window every frame.
TEST_F(HomeTest, NoAnimationRunsUnseenWhileAPriceRequestHangs)
{
    // The host takes requests and gives no answer, so a price request stays open for as long as
    // the test looks at the page.
    pelko::test::HostileHost market(pelko::test::HostileHost::Mode::Silent);
    pelko::services::installMarketData(market.url());
    const auto restore = qScopeGuard([] {
        pelko::WalletServiceHooks::current().getFiatPrice = nullptr;
        CoinDataGroup::setHost(pelko::Deployment().marketDataUrl());
    });
    HomeServices::current().updateAllBalances = nullptr; // the real refresh
    enum class Wallet { None, Locked, Unlocked };
    for (const bool desktop : {false, true}) {
        for (const Wallet wallet : {Wallet::None, Wallet::Locked, Wallet::Unlocked}) {
            SCOPED_TRACE(std::string(desktop ? "desktop, " : "phone, ")
                         + (wallet == Wallet::None ? "no wallet" : wallet == Wallet::Locked ? "locked" : "unlocked"));
            // The wallet of the pass before is removed, because the first pass of each layout
            // needs a state without one. addWallet then puts a new one in.
            state->update([&] {
                state->setWallets({});
                state->setCurrentWallet(nullptr);
                state->setHasSetupWallet(false);
            });
            if (wallet != Wallet::None)
                addWallet();
            state->setIsUnlocked(wallet == Wallet::Unlocked);
            // The host keeps counting through all six passes. Comparing with the number before
            // mounting shows that this home sent a request of its own.
            const int heard = market.requestsHeard();
            mount(desktop);
            ASSERT_TRUE(ui().waitUntil([&] { return market.requestsHeard() > heard; })) << "the home asks for prices";
            settle();
            // With the request open the desktop's flag is up and the phone's is down, so the
            // expected value is simply the layout.
            EXPECT_EQ(state->isUpdatingBalances(), desktop) << "the request is still open";
            // The census looks at the animations of the window and parts those running from those
            // running where they can't be seen. The second list must be empty in each of the six
            // cases; the first is checked where an animation is meant to show.
            const unseen::Census animations = unseen::census(ui().window());
            EXPECT_EQ(animations.unseen, QStringList{});
            if (desktop && wallet == Wallet::Unlocked) {
                EXPECT_GT(animations.running, 0) << "the total's refresh shows its animation";
                // A minimised window shows nothing: the animation stops, and runs again on restore.
                ui().window()->showMinimized();
                EXPECT_TRUE(ui().waitUntil([&] { return unseen::census(ui().window()).running == 0; }))
                    << unseen::census(ui().window()).unseen.join(QLatin1Char('\n')).toStdString();
                ui().window()->showNormal();
                EXPECT_TRUE(ui().waitUntil([&] { return unseen::census(ui().window()).running > 0; }));
            }
            harness.reset();
        }
    }
}

TEST_F(HomeTest, DesktopLoadsOneChartPerRowAndNoneAgainAfterAReSort)
{
    addWallet();
    state->setIsUnlocked(true);
    mount(true);
    // Waits until each coin has asked at least once. The loop after it then checks that none has
    // asked twice.
    ASSERT_TRUE(ui().waitUntil([&] { return chartRequests.size() == coins.size(); }, 5000));
    for (auto it = chartRequests.cbegin(); it != chartRequests.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    QQuickItem *chart = UiHarness::findIn(row(Chains::Bitcoin), "assetChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->property("pointCount").toInt(), 2);

    chooseSort("Name");
    chooseSort("Market Cap");
    // The fixture gave Ethereum the highest market cap, so its place at the top shows that the
    // sort took effect before the requests are counted.
    EXPECT_EQ(rowOrder().first(), "Ethereum");
    int total = 0;
    for (int n : chartRequests)
        total += n;
    // One request per coin is still the sum after two sorts, so a row keeps its state when it
    // moves.
    EXPECT_EQ(total, coins.size()) << "re-sorted rows keep their charts";

    // A row filtered out and back is a new row state: it loads again.
    search("bitcoin");
    // Bitcoin stays listed through the search and keeps its chart, so its count remains 1. The
    // other rows lose their models, as the count of 1 below shows, and load again when the search
    // is emptied: Ethereum goes to 2.
    EXPECT_EQ(rowOrder(), QStringList({"Bitcoin"}));
    QObject *page = ui().find("homeDesktopPage")->property("home").value<QObject *>();
    EXPECT_EQ(page->property("homeDesktopAssetModels").value<QObject *>()->property("count").toInt(), 1)
        << "the models of rows no longer listed are dropped";
    search("");
    EXPECT_EQ(rowOrder().size(), coins.size());
    EXPECT_EQ(chartRequests.value("Bitcoin"), 1) << "listed all along";
    EXPECT_EQ(chartRequests.value("Ethereum"), 2);
}

TEST_F(HomeTest, DesktopRowRefreshRebuildsThePageWithoutTouchingTheTotal)
{
    addWallet();
    state->setIsUnlocked(true);
    state->setFiatTotal(100);
    nextTotal = 100;
    mount(true);
    // The start's refresh has to be over, because a row's refresh button isn't there while a full
    // refresh runs.
    ASSERT_TRUE(ui().waitUntil([&] { return !state->isUpdatingBalances(); }, 5000));
    state->currentWallet()->accounts()[2]->setBalance(1);
    press("assetRefreshButton", row(Chains::Bitcoin));
    EXPECT_EQ(lastToast().description, "Getting Bitcoin balance...");
    EXPECT_EQ(text("assetAmount", row(Chains::Bitcoin)), "1.0 BTC");
    EXPECT_EQ(text("assetValue", row(Chains::Bitcoin)), "$64,250");
    // The row goes from 0.5 to 1.0 BTC and its value to $64,250, yet the total stays at $100:
    // refreshing one row reads one balance and doesn't add up the wallet again.
    EXPECT_EQ(text("homeTotal"), "$100");
}

TEST_F(HomeTest, TheDesktopTableNeverCutsMoney)
{
    auto wallet = addWallet();
    // A long amount in a coin priced at 1.0 gives a long value too, so both columns are under
    // pressure in the same row.
    wallet->accounts()[12]->setBalance(1234567.89); // Tether at 1.0
    state->setIsUnlocked(true);
    const QStringList figures = {"assetValue", "assetAmount", "assetPrice", "assetChange", "assetVolume"};
    // Starts at 768, the narrowest width that still gets the desktop home, where the columns have
    // the least room.
    for (int width : {768, 800, 900, 1024, 1280}) {
        mount(true);
        ui().window()->resize(width, 800);
        settle();
        QQuickItem *tether = row(Chains::USDT);
        ASSERT_NE(tether, nullptr) << width;
        EXPECT_EQ(text("assetValue", tether), "$1,234,567.89") << width;
        QQuickItem *value = UiHarness::findIn(tether, "assetValue");
        // The drawn text is compared with the width it would like to have. A difference of up to
        // one pixel is allowed for rounding.
        EXPECT_GE(value->property("contentWidth").toDouble(), value->implicitWidth() - 1)
            << width << ": the holding gets the width it needs";
        QList<qreal> refreshX;
        for (const auto &coin : coins) {
            QQuickItem *r = row(*coin->id());
            if (!r)
                continue;
            for (const QString &name : figures) {
                QQuickItem *t = UiHarness::findIn(r, name);
                ASSERT_NE(t, nullptr) << width << " " << name.toStdString();
                const std::string label = QStringLiteral("%1 %2 %3").arg(width).arg(enumName(*coin->id()), name).toStdString();
                // The two checks complement each other: the first catches text that was shortened
                // with an ellipsis, the second text that runs over the edge of its column.
                EXPECT_FALSE(t->property("truncated").toBool()) << label;
                EXPECT_LE(t->property("contentWidth").toDouble(), t->width() + 0.5) << label;
            }
            if (QQuickItem *refresh = UiHarness::findIn(r, "assetRefresh"))
                refreshX << refresh->mapToScene({0, 0}).x();
        }
        // Rows that weren't found were skipped above. The count makes up for that: each coin must
        // have brought a refresh icon, or comparing their positions would prove little.
        ASSERT_EQ(refreshX.size(), coins.size()) << width;
        for (qreal x : refreshX)
            EXPECT_EQ(x, refreshX.first()) << width << ": the refresh icons stand in one column";
        harness.reset();
    }
}

TEST_F(HomeTest, TheMenuCopiesTheAddressOrSaysThereIsNone)
{
    auto wallet = addWallet();
    mount(true);
    press("assetMore", row(Chains::Solana));
    ASSERT_TRUE(ui().waitFor("assetMenu"));
    ASSERT_TRUE(ui().click("assetMenuCopy"));
    settle();
    EXPECT_EQ(clipboard.content, QStringLiteral("addr-Solana"));
    EXPECT_EQ(lastToast().title, "Copied to clipboard");
    ui().advance(CVRouter::kLeaveMs + 50); // the menu's fade
    settle();
    EXPECT_EQ(ui().find("assetMenu"), nullptr) << "copying closes the menu";
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "HomeDesktop") << "the row tap did not fire";

    // A chain the (locked) wallet has no account on yet.
    auto accounts = wallet->accounts();
    // Index 2 is Bitcoin. The list is changed as a local copy and handed back with setAccounts,
    // and the update makes the page notice.
    accounts.removeAt(2);
    wallet->setAccounts(accounts);
    state->update();
    settle();
    press("assetMore", row(Chains::Bitcoin));
    ASSERT_TRUE(ui().click("assetMenuCopy"));
    settle();
    EXPECT_EQ(clipboard.content, QStringLiteral("addr-Solana")) << "nothing copied";
    EXPECT_EQ(lastToast().title, "No address");

    // Receive refuses the same way on both sides of 767: no dialog, no empty page.
    const qsizetype base = CVRouter::instance()->kinds().size();
    // The desktop home stays mounted and its window is made narrower, so 767 tests a desktop page
    // at phone width. The missing address has to be noticed before the choice between dialog and
    // page is made.
    for (int width : {1280, 767}) {
        // Emptied, so that the toast read below comes from this pass and not from the one before.
        ToastOverlayModel::instance()->clear();
        ui().window()->resize(width, 800);
        settle();
        press("assetMore", row(Chains::Bitcoin));
        ASSERT_TRUE(ui().click("assetMenuReceive")) << width;
        settle();
        EXPECT_EQ(lastToast().title, "No address") << width;
        EXPECT_EQ(lastToast().description, "This wallet has no address for this asset yet.") << width;
        EXPECT_TRUE(receiveDialogs.isEmpty()) << width;
        EXPECT_EQ(CVRouter::instance()->kinds().size(), base + 1) << width << ": only the menu above the home";
        // A click near the top edge lies outside the menu and closes it. Otherwise the next pass
        // would start with a menu still open and count one entry too many.
        QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, 20));
        ui().advance(CVRouter::kLeaveMs + 50);
        settle();
    }
}

TEST_F(HomeTest, TheMenusSendRefusesAndTheWidthPicksDialogOrPage)
{
    addWallet();
    struct Case { int width; bool unlocked; Chains chain; QString toast; QString dialog; QString route; };
    // The refusals come first: a locked wallet, then a coin without balance. Where neither applies
    // the width decides: 768 opens the dialog over the home, 767 goes to the phone's page. Empty
    // strings stand for no toast and no dialog.
    const Case cases[] = {
        {1280, false, Chains::Solana, "Locked Wallet", "", "HomeDesktop"},
        {1280, true, Chains::Ethereum, "No balance", "", "HomeDesktop"},
        {768, true, Chains::Solana, "", "Solana", "HomeDesktop"},
        {767, true, Chains::Solana, "", "", "EnterTokenAmount"},
    };
    for (const Case &c : cases) {
        state->setIsUnlocked(c.unlocked);
        sendDialogs.clear();
        ToastOverlayModel::instance()->clear();
        // The home is mounted at its usual desktop size and resized afterwards, so the width that
        // counts is the one at the time of the press.
        mount(true);
        ui().window()->resize(c.width, 800);
        settle();
        QQuickItem *more = UiHarness::findIn(row(c.chain), "assetMore");
        ASSERT_NE(more, nullptr) << c.width;
        QMetaObject::invokeMethod(more, "press");
        settle();
        ASSERT_TRUE(ui().click("assetMenuSend")) << c.width;
        settle();
        EXPECT_EQ(lastToast().title, c.toast) << c.width;
        EXPECT_EQ(sendDialogs.join(','), c.dialog) << c.width;
        EXPECT_EQ(CVRouter::instance()->topRouteName(), c.route) << c.width;
        harness.reset();
    }
    // Receive: 768 opens the dialog, 767 the phone page with the coin handed over.
    for (int width : {768, 767}) {
        mount(true);
        ui().window()->resize(width, 800);
        settle();
        press("assetMore", row(Chains::Dash));
        ASSERT_TRUE(ui().click("assetMenuReceive"));
        settle();
        if (width == 768) {
            EXPECT_EQ(receiveDialogs, QStringList({"Dash"}));
        } else {
            EXPECT_EQ(CVRouter::instance()->topRouteName(), "ShareAddress");
            EXPECT_EQ(state->selectedChain()->id(), Chains::Dash);
        }
        harness.reset();
    }
}

TEST_F(HomeTest, TheMenuStaysOpenBeneathWhatItsSendAndReceiveOpen)
{
    addWallet();
    state->setIsUnlocked(true);
    // Dialogs of the router's stack stand in for the send and receive dialogs.
    int closed = 0;
    // The title is a parameter by value and so lives as long as the coroutine. `closed` is counted
    // after the wait, which makes it the sign that the dialog was answered and the code behind it
    // ran on.
    auto standIn = [&closed](QString title) -> QCoro::Task<> {
        const QVariantMap properties{{QStringLiteral("title"), title}, {QStringLiteral("message"), title}};
        CVPending *dialog =
            CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")), properties);
        co_await CVPending::wait(dialog);
        ++closed;
    };
    auto &s = HomeServices::current();
    s.openSendDialog = [&](ChainDataStructPtr, std::optional<double>, QString, QString, bool) {
        return standIn(QStringLiteral("Send"));
    };
    s.openReceiveDialog = [&](ChainDataStructPtr, bool) { return standIn(QStringLiteral("Receive")); };
    mount(true);
    // The number of entries under the menu. mid(base) then gives just what was opened on top of
    // the home.
    const qsizetype base = CVRouter::instance()->kinds().size();
    press("assetMore", row(Chains::Solana));
    ASSERT_TRUE(ui().waitFor("assetMenu"));
    EXPECT_EQ(CVRouter::instance()->kinds().mid(base), QList<CVRouter::EntryKind>({CVRouter::Dialog}))
        << "the menu is an entry of the router's stack";

    int expected = 0;
    for (const QString entry : {QStringLiteral("assetMenuSend"), QStringLiteral("assetMenuReceive")}) {
        ASSERT_TRUE(ui().click(entry));
        ASSERT_TRUE(ui().waitFor("okButton"));
        settle();
        EXPECT_EQ(CVRouter::instance()->kinds().mid(base),
                  QList<CVRouter::EntryKind>({CVRouter::Dialog, CVRouter::Dialog})) << entry.toStdString();
        // The dialog above the menu takes its first click.
        ASSERT_TRUE(ui().click("okButton"));
        // expected + 1 asks for exactly one more closed dialog than in the pass before, so the
        // second pass can't be satisfied by the first one's count.
        ASSERT_TRUE(ui().waitUntil([&] { return closed == expected + 1; }, 3000)) << entry.toStdString();
        ++expected;
        settle();
        EXPECT_NE(ui().find("assetMenu"), nullptr) << "the menu is still open beneath " << entry.toStdString();
    }
    // A tap outside the menu closes it.
    QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, QPoint(640, 20));
    settle();
    ui().advance(CVRouter::kLeaveMs + 50);
    settle();
    EXPECT_EQ(ui().find("assetMenu"), nullptr);
    // The stack is as high as before the menu was opened: neither the menu nor one of the two
    // dialogs left an entry behind.
    EXPECT_EQ(CVRouter::instance()->kinds().size(), base);
}

TEST_F(HomeTest, ARowsHoverHighlightGoesUnderADialog)
{
    addWallet();
    mount(true);
    QQuickItem *bitcoin = row(Chains::Bitcoin);
    ASSERT_NE(bitcoin, nullptr);
    QObject *rowModel = bitcoin->property("row").value<QObject *>();
    auto hovered = [&] { return rowModel->property("isHovered").toBool(); }; // what the frame and fill show
    // The pointer arrives (the first move enters the window), then rests on the row.
    auto pointAt = [&](qreal x) {
        // The second move goes one pixel further than the first. A move to the same point might
        // not count as movement.
        for (int step = 0; step < 2; ++step) {
            QTest::mouseMove(ui().window(), bitcoin->mapToScene({x + step, bitcoin->height() / 2}).toPoint());
            settle();
        }
    };
    pointAt(bitcoin->width() / 2);
    ASSERT_TRUE(hovered());

    // The pointer stays where it is while the dialog opens. The highlight therefore has to go
    // because something covers the row, not because the pointer left it.
    CVPending *dialog = CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")),
                                                         {{QStringLiteral("title"), QStringLiteral("Over")}});
    ASSERT_TRUE(ui().waitFor("okButton"));
    settle();
    EXPECT_FALSE(hovered()) << "no highlight through the scrim";

    ASSERT_TRUE(ui().click("okButton"));
    ASSERT_TRUE(ui().waitUntil([&] { return dialog->isFinished(); }, 3000));
    ui().advance(CVRouter::kLeaveMs + 50);
    settle();
    pointAt(bitcoin->width() / 3);
    EXPECT_TRUE(hovered()) << "back once the dialog is gone";
}

TEST_F(HomeTest, HoverHighlightsClearWhenTheDialogTheyOpenedCloses)
{
    addWallet();
    state->setIsUnlocked(true);
    auto &s = HomeServices::current();
    // Opens a real dialog and waits until it is closed, so the button's action is still running
    // while the pointer is elsewhere.
    s.openReceiveDialog = [](ChainDataStructPtr, bool) -> QCoro::Task<> {
        CVPending *dialog = CVRouter::instance()->showDialog(
            cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")), {{QStringLiteral("title"), QStringLiteral("Receive")}});
        co_await CVPending::wait(dialog);
    };
    mount(true);
    // The pointer goes where a user's would: onto the target (the first move enters the window),
    // a click, then onto the dialog's button and a click there.
    auto pointAt = [&](QQuickItem *item) {
        const QPoint centre = item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
        for (int step = 0; step < 2; ++step) {
            QTest::mouseMove(ui().window(), centre + QPoint(step, 0));
            settle();
        }
        return centre;
    };
    // Plays the whole round: click the item, wait for the dialog, move to its button and click
    // there, then wait until it is gone. The pointer ends where the dialog's button was, so
    // whatever is lit afterwards at the first item is left over.
    auto clickThrough = [&](QQuickItem *item) {
        QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, pointAt(item));
        ASSERT_TRUE(ui().waitFor("okButton"));
        settle();
        QTest::mouseClick(ui().window(), Qt::LeftButton, Qt::NoModifier, pointAt(ui().find("okButton")));
        ui().advance(CVRouter::kLeaveMs + 50);
        ASSERT_TRUE(ui().waitUntil([&] { return !ui().find("okButton"); }, 3000));
        settle();
    };

    // The home's Receive circle.
    QQuickItem *receive = ui().find("homeReceive");
    ASSERT_NE(receive, nullptr);
    QObject *circle = receive->property("model").value<QObject *>();
    ASSERT_NE(circle, nullptr);
    pointAt(UiHarness::findIn(receive, "pinkCircle"));
    // Confirms that the circle does light up. Without this, the check after the dialog would also
    // pass for a circle that has no highlight.
    ASSERT_TRUE(circle->property("hovered").toBool());
    clickThrough(UiHarness::findIn(receive, "pinkCircle"));
    EXPECT_FALSE(circle->property("hovered").toBool()) << "the circle is no longer under the pointer";

    // The per-asset menu's Receive entry, which stays open beneath the dialog.
    press("assetMore", row(Chains::Solana));
    ASSERT_TRUE(ui().waitFor("assetMenu"));
    settle();
    QObject *menu = ui().find("assetMenu")->property("model").value<QObject *>();
    ASSERT_NE(menu, nullptr);
    pointAt(ui().find("assetMenuReceive"));
    // Number 2 is the Receive entry and 0 stands for no entry, which the last check relies on.
    ASSERT_EQ(menu->property("hoveredItem").toInt(), 2);
    clickThrough(ui().find("assetMenuReceive"));
    ASSERT_NE(ui().find("assetMenu"), nullptr);
    EXPECT_EQ(menu->property("hoveredItem").toInt(), 0) << "no entry is lit under a pointer that left it";
}

TEST_F(HomeTest, SendAndReceivePreselectTheWalletDefaults)
{
    auto wallet = addWallet();
    wallet->settings()->setDefaultOutputCrypto(Chains::Ethereum).setDefaultInputCrypto(Chains::Dash);
    // Locked: the default output asset without a balance test.
    mount(true);
    // Ethereum's balance is 0, yet the dialog opens with it: while the wallet is locked the
    // balance isn't taken into account.
    pressAction("homeSend");
    pressAction("homeReceive");
    EXPECT_EQ(sendDialogs, QStringList({"Ethereum"}));
    EXPECT_EQ(receiveDialogs, QStringList({"Dash"}));
    harness.reset();
    // Unlocked with the default unfunded: the dialog starts at its list.
    state->setIsUnlocked(true);
    mount(true);
    pressAction("homeSend");
    // Unlocked, the same default is passed over because nothing of it is held. The dialog gets no
    // coin and starts at its list.
    EXPECT_EQ(sendDialogs.last(), "list");
    pressAction("homeSwap");
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "SwapDesktop");
    harness.reset();

    // Phone, unlocked, funded default: its send page with the coin handed over.
    wallet->settings()->setDefaultOutputCrypto(Chains::Bitcoin);
    mount(false);
    pressAction("homeSend");
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "EnterTokenAmount");
    EXPECT_EQ(state->selectedChain()->id(), Chains::Bitcoin);
}

TEST_F(HomeTest, PhoneSendWithAnUnfundedDefaultOffersOnlyFundedCoins)
{
    auto wallet = addWallet();
    wallet->settings()->setDefaultOutputCrypto(Chains::Ethereum);
    state->setIsUnlocked(true);
    mount(false);
    pressAction("homeSend");
    ASSERT_TRUE(ui().waitFor("homeCoinPicker"));
    QQuickItem *picker = ui().find("homeCoinPicker");
    QObject *pickerModel = picker->property("picker").value<QObject *>();
    ASSERT_NE(pickerModel, nullptr);
    QObject *list = pickerModel->property("coins").value<QObject *>();
    // Two of the fixture's coins have a balance. The unfunded default, Ethereum, isn't among the
    // coins to pick from.
    EXPECT_EQ(list->property("count").toInt(), 2) << "Solana and Bitcoin";
    // Chooses through the picker's model, by position in the shortened list. The amount page then
    // opens with a chain set, which shows that the choice was handed over.
    QMetaObject::invokeMethod(pickerModel, "select", Q_ARG(int, 0));
    settle();
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "EnterTokenAmount");
    ASSERT_TRUE(state->selectedChain()->id());
}

TEST_F(HomeTest, AScannedCodeTakesEachLayoutsRoad)
{
    addWallet();
    state->setIsUnlocked(true); // Bitcoin holds 0.5
    struct Case
    {
        bool desktop;
        std::optional<Chains> chain;
        QString address;
        std::optional<double> amount;
        bool valid;
        QString route;   // the top route afterwards
        QString outcome; // toast title, dialog, swap offer or contact form
    };
    const QString addr = QStringLiteral("bc1qscanned");
    // Bitcoin holds 0.5, which decides between the cases with an amount: 0.1 can be sent, while
    // 2.0 is more than there is and leads to the swap offer. A code without a chain becomes a
    // contact on the phone and an open send dialog on the desktop. An empty address is reported on
    // the phone and passed over on the desktop.
    const Case cases[] = {
        {false, std::nullopt, "", std::nullopt, true, "Home", "toast Error"},
        {false, Chains::Bitcoin, addr, 0.1, false, "Home", "toast Qr code"},
        {false, Chains::Bitcoin, addr, 0.1, true, "SelectDestination", ""},
        {false, Chains::Bitcoin, addr, 2.0, true, "Home", "swap Bitcoin 2"},
        {false, Chains::Bitcoin, addr, std::nullopt, true, "EnterTokenAmount", ""},
        {false, std::nullopt, addr, std::nullopt, true, "Home", "contact bc1qscanned"},
        {true, std::nullopt, "", std::nullopt, true, "HomeDesktop", ""},
        {true, Chains::Bitcoin, addr, 2.0, true, "HomeDesktop", "swap Bitcoin 2"},
        {true, Chains::Bitcoin, addr, 0.1, true, "HomeDesktop", "send Bitcoin"},
        {true, std::nullopt, addr, std::nullopt, true, "HomeDesktop", "send list"},
    };
    for (const Case &c : cases) {
        QString outcome;
        auto &s = HomeServices::current();
        // The scanner returns nothing itself: it leaves the code in the state, where the home
        // picks it up. These fakes hold c and outcome by reference, so they are set anew in each
        // pass and the page is dropped before the pass ends.
        s.scanQr = [&]() -> QCoro::Task<> {
            auto code = std::make_shared<QrStruct>();
            code->setAddress(c.address).setAmount(c.amount).setChain(c.chain);
            state->setScannedQr(code);
            co_return;
        };
        s.validateAddress = [&](QString, ChainDataStructPtr) -> QCoro::Task<bool> { co_return c.valid; };
        s.trySwapToSend = [&](QString, Chains wanted, QString amount) -> QCoro::Task<> {
            outcome = QStringLiteral("swap %1 %2").arg(enumName(wanted)).arg(amount);
            co_return;
        };
        s.addContact = [&](QString address) -> QCoro::Task<> {
            outcome = QStringLiteral("contact ") + address;
            co_return;
        };
        sendDialogs.clear();
        ToastOverlayModel::instance()->clear();
        mount(c.desktop);
        QObject *page = ui().find(c.desktop ? "homeDesktopPage" : "homePage");
        // Called on the page's model, since the scan button isn't shown on this platform.
        QMetaObject::invokeMethod(page->property("home").value<QObject *>(), "scan");
        settle();
        // The three kinds of result end in one string, so a case needs a single comparison. A
        // toast is looked at last and would replace the others, so an unexpected error can't hide
        // behind a right outcome.
        if (!sendDialogs.isEmpty())
            outcome = QStringLiteral("send ") + sendDialogs.join(',');
        if (!lastToast().title.isEmpty())
            outcome = QStringLiteral("toast ") + lastToast().title;
        const QString label = QStringLiteral("%1 %2 %3").arg(c.desktop).arg(c.address).arg(c.amount.value_or(-1));
        EXPECT_EQ(CVRouter::instance()->topRouteName(), c.route) << label.toStdString();
        EXPECT_EQ(outcome, c.outcome) << label.toStdString();
        if (c.route == "SelectDestination" || c.route == "EnterTokenAmount") {
            EXPECT_EQ(state->selectedChain()->id(), Chains::Bitcoin);
        }
        harness.reset();
    }
}

TEST_F(HomeTest, AScannedBareAddressFindsTheLiveContactBehindADeletedOne)
{
    auto wallet = addWallet();
    const QString addr = QStringLiteral("bc1qshared");
    auto contact = [&](const QString &id, bool deleted) {
        auto entry = std::make_shared<ContactAddressStruct>();
        entry->setChain(Chains::Bitcoin).setAddress(addr);
        auto c = std::make_shared<ContactStruct>();
        c->setInternalId(id).setAlias(id).setDeleted(deleted).setAddresses(QList<ContactAddressStructPtr>{entry});
        return c;
    };
    // The deleted contact stands first and has the same chain and address. A search that took the
    // first match would open "gone" instead of "live".
    wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("gone"), true), contact(QStringLiteral("live"), false)});
    QStringList forms;
    auto &s = HomeServices::current();
    s.scanQr = [&]() -> QCoro::Task<> {
        auto code = std::make_shared<QrStruct>();
        code->setAddress(addr);
        state->setScannedQr(code);
        co_return;
    };
    s.addContact = [&](QString address) -> QCoro::Task<> {
        forms << address;
        co_return;
    };
    mount(false);
    QMetaObject::invokeMethod(ui().find("homePage")->property("home").value<QObject *>(), "scan");
    settle();
    EXPECT_TRUE(forms.isEmpty()) << "no new-contact form for an address a live contact holds";
    ASSERT_EQ(CVRouter::instance()->topRouteName(), "ContactDetails");
    auto *router = CVRouter::instance();
    // The route alone doesn't tell which contact was opened, so the parameters of the topmost
    // entry are read; its index is the size of the stack less one.
    EXPECT_EQ(router->parametersOf(int(router->kinds().size()) - 1)->param(QStringLiteral("contactId")).toString(), "live");

    // Only the deleted contact holds it: the new-contact form.
    harness.reset();
    wallet->setContacts(QList<ContactStructPtr>{contact(QStringLiteral("gone"), true)});
    mount(false);
    QMetaObject::invokeMethod(ui().find("homePage")->property("home").value<QObject *>(), "scan");
    settle();
    // With the live contact removed, the address counts as unknown and the form is offered, with
    // the scanned address filled in.
    EXPECT_EQ(forms, QStringList({addr}));
    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Home");
}

TEST_F(HomeTest, TheLayoutSplitsAt767)
{
    // The Load page sends 767 to the phone home and 768 to the desktop home.
    addWallet();
    for (int width : {767, 768}) {
        ASSERT_TRUE(ui().mountRoute(width > 767 ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"), width, 800));
        settle();
        EXPECT_NE(ui().find(width > 767 ? "homeDesktopPage" : "homePage"), nullptr) << width;
        // Looks for the other layout's navigation, which must be missing: the bottom bar at 768
        // and the side menu at 767.
        EXPECT_EQ(ui().find(width > 767 ? "bottomNav" : "sideMenu"), nullptr) << width;
        harness.reset();
    }
}

TEST_F(HomeTest, TheBackKeyNeverLeavesEitherHome)
{
    addWallet();
    for (bool desktop : {false, true}) {
        const QString route = desktop ? QStringLiteral("HomeDesktop") : QStringLiteral("Home");
        mount(desktop);
        // Key events go to the focused window, so the test waits for the focus before it sends the
        // back key.
        ui().window()->requestActivate();
        ASSERT_TRUE(ui().waitUntil([&] { return QGuiApplication::focusWindow() == ui().window(); }, 2000));
        // Taken by the home: an untaken back key pops the page, or on a phone closes the application.
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(ui().window(), 0, Qt::Key_Back, Qt::NoModifier)) << desktop;
        QTest::keyClick(ui().window(), Qt::Key_Back);
        settle();
        EXPECT_EQ(CVRouter::instance()->topRouteName(), route);
        EXPECT_NE(ui().find(desktop ? "homeDesktopPage" : "homePage"), nullptr);

        // A page over the home gets the key.
        CVRouter::instance()->pushNamed(QStringLiteral("ShareAddress"));
        settle();
        // With a page above it the home must let the key go, or Back would do nothing there. After
        // the pop the home takes it again.
        EXPECT_FALSE(qt_sendShortcutOverrideEvent(ui().window(), 0, Qt::Key_Back, Qt::NoModifier)) << desktop;
        CVRouter::instance()->pop();
        settle();
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(ui().window(), 0, Qt::Key_Back, Qt::NoModifier)) << desktop;
        harness.reset();
    }
}

TEST_F(HomeTest, ThePhoneHomeStartsAtTheStatesTopMargin)
{
    addWallet();
    QList<qreal> walletBarTops;
    for (int margin : {8, 24}) {
        state->setPageTopMargin(margin);
        mount(false);
        QQuickItem *scroll = ui().find("homeScroll");
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->mapToScene({0, 0}).y(), margin);
        // The three heights add up to the window's 844: a larger margin makes the list shorter and
        // doesn't push it under the bar.
        EXPECT_EQ(scroll->height() + margin + ui().find("bottomNav")->height(), 844) << "the list still ends at the bar";
        walletBarTops << ui().find("topUser")->mapToScene({0, 0}).y();
        harness.reset();
    }
    // The wallet bar moves by the difference of the margins, 24 - 8 = 16, so the margin is applied
    // once and not again further inside.
    EXPECT_EQ(walletBarTops[1] - walletBarTops[0], 16);
}

// The held payments' toasts leave the home's actions in sight on both layouts: on the phone they
// stood over Send, Receive, Swap and Scan, the same toast stacked twice.
TEST_F(HomeTest, ToastsLeaveTheActionsInSight)
{
    addWallet();
    state->setIsUnlocked(true);
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        mount(desktop);
        expectHeldPaymentToastsClearOf(ui(), {QStringLiteral("homeSend"), QStringLiteral("homeReceive"),
                                              QStringLiteral("homeSwap"), QStringLiteral("homeScan")});
        shots(desktop ? QStringLiteral("desktop-held-toasts") : QStringLiteral("phone-held-toasts"), desktop);
        ToastOverlayModel::instance()->clear();
        harness.reset();
    }
}

// At a locked start the start's notices of held payments leave "Unlock Wallet", the control
// pressed next, in sight: "Payments waiting" stood over it for the notice's whole time.
TEST_F(HomeTest, AtALockedStartThePaymentNoticesLeaveUnlockWalletInSight)
{
    using namespace pelko::services;
    addWallet();
    state->setIsUnlocked(false);
    mount(false);
    QQuickItem *pill = ui().find(QStringLiteral("homeUnlockPill"));
    ASSERT_TRUE(pill && pill->isVisible());
    // Static, so that the object outlives the test body, as the installed service points to it.
    static OverlayToastService overlay;
    pelko::ToastService *before = pelko::ToastService::current();
    pelko::ToastService::install(&overlay);
    ToastOverlayModel::instance()->clear();
    // One held payment, as a start lists it; then another's outcome told beside it.
    const QString first = QStringLiteral("0.00012345 BTC to bc1qar0...mdq (5f2e9a\u20267c01)");
    const QString second = QStringLiteral("1234.123456789012345678 CACAO to maya1qg...8kz (0xab12\u2026cd34)");
    // The pill's place is taken in scene coordinates before the first notice shows and used for
    // both checks, so notices and pill are compared in the same coordinates.
    const QRectF kept = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
    showPaymentNotice(kHeldAtStartTitle, heldAtStartText({first}));
    ui().rest(500); // it slides in, then finds its place
    ASSERT_EQ(shownToasts().size(), 1);
    expectToastsClearOfRects(ui(), {kept});
    // The second notice joins the first while that one is still shown. The stack is then at its
    // tallest here, and the pill has to stay clear of both.
    showPaymentNotice(kUnprovenTitle, unprovenText(second), true);
    ui().rest(500);
    ASSERT_EQ(shownToasts().size(), 2);
    expectToastsClearOfRects(ui(), {kept});
    pelko::ToastService::install(before);
    shots(QStringLiteral("phone-locked-start-notices"), false);
    ToastOverlayModel::instance()->clear();
}

TEST_F(HomeTest, Pictures)
{
    if (qEnvironmentVariableIsEmpty("PELKO_HOME_SHOTS"))
        GTEST_SKIP() << "set PELKO_HOME_SHOTS to a folder to take the pictures";
    for (bool desktop : {false, true}) {
        const QString layout = desktop ? QStringLiteral("desktop") : QStringLiteral("phone");
        mount(desktop);
        shots(layout + QStringLiteral("-nowallet"), desktop);
        harness.reset();
        auto wallet = addWallet(Fiats::EUR);
        state->setFavoriteTokens({Chains::Bitcoin});
        mount(desktop);
        shots(layout + QStringLiteral("-locked"), desktop);
        harness.reset();
        state->setIsUnlocked(true);
        state->setFiatTotal(44875.33);
        nextTotal = 44875.33;
        mount(desktop);
        // On the phone the condition holds at once. On the desktop the picture waits until each
        // coin has asked for its chart, but for 3000 at the longest, and is taken either way.
        ui().waitUntil([&] { return chartRequests.size() == coins.size() || !desktop; }, 3000);
        shots(layout + QStringLiteral("-unlocked"), desktop);
        state->setHideBalance(true);
        state->update();
        shots(layout + QStringLiteral("-hidden"), desktop);
        state->setHideBalance(false);
        harness.reset();
        // The next layout has to start without a wallet again for its first picture. The chart
        // counts are emptied too, or the wait above would be met by the requests of the pass
        // before.
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->setFavoriteTokens({});
        chartRequests.clear();
    }
}

} // namespace

// A double press on the home's Swap opens the swap page and nothing on it: its second press lands
// on the page that opened under the pointer and reaches nothing there (the mouse on the desktop, a
// finger on the phone).
TEST_F(HomeTest, ADoublePressOnSwapOpensTheSwapPageAndNothingOnIt)
{
    addWallet();
    state->setIsUnlocked(true);
    auto *router = CVRouter::instance();
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // Clears the page of the pass before; on the first pass there is none yet. The wallet and
        // the state stay as set above.
        harness.reset();
        mount(desktop);
        const QString route = desktop ? QStringLiteral("SwapDesktop") : QStringLiteral("Swap");
        QQuickItem *circle = UiHarness::findIn(ui().find("homeSwap"), "pinkCircle");
        ASSERT_NE(circle, nullptr);
        const auto opened = [&] { return router->topRouteName() == route; };
        // The condition is handed to the helper so that the second press can be tied to the swap
        // page having opened. The desktop case uses the mouse and the phone case touch, since the
        // two take different paths through Qt's event delivery.
        ASSERT_TRUE(desktop ? ui().doubleClickItem(circle, 120, opened) : ui().doubleTapItem(circle, 120, opened));
        // Gives a dialog or sheet that the second press might have opened time to appear, so the
        // checks below don't pass just because they came too early.
        ui().advance(500);
        settle();
        EXPECT_EQ(router->topRouteName(), route);
        EXPECT_EQ(router->topKind(), CVRouter::Page);
        EXPECT_FALSE(router->kinds().contains(CVRouter::Dialog));
        EXPECT_FALSE(router->kinds().contains(CVRouter::Sheet));
    }
}
