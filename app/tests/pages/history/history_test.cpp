// The phone and desktop history through the real application, with fixture wallets and a fake
// history refresh; the explorer links go to a recording opener.

#include "history_fixtures.h"
#include "offline_services.h"
#include "screen_fixture.h"
#include "toast_lines.h"

#include "app_state.h"
#include "corvane/custom_functions/links.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/history/history_model.h"
#include "pages/history/history_services.h"
#include "pages/history/transaction_rows.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "payments/held_store.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QTest>

#include <gtest/gtest.h>

// googletest looks for PrintTo in the namespace of the printed type, so the overloads must sit in
// whatever namespace Qt was built with; elsewhere a failed comparison would not show the text in
// this form.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
// The elements are joined without quotes, so a list of one "a, b" prints like a list of "a" and
// "b". An empty list prints as [].
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(", ").toStdString() << ']'; }
QT_END_NAMESPACE

// Receives the addresses the desktop services are asked to open, in place of the system browser.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    // In the order they arrived. A plain list, so a link opened twice would show twice and fail a
    // comparison.
    QStringList urls;

public slots:
    // QDesktopServices calls this slot by its name through the meta-object, so the name must match
    // the string given to setUrlHandler. FullyEncoded keeps an escape such as %2F visible; a
    // decoded form could hide whether the hash stayed one path segment.
    void open(const QUrl &url) { urls << url.toString(QUrl::FullyEncoded); }
};

namespace {

// Ends with a slash because the hash is appended directly to the prefix.
const QString kEtherscan = QStringLiteral("https://etherscan.io/tx/");

// First in this file, before any test replaces the launcher: a row's link goes through the
// application's own launcher to the desktop services.
TEST(HistoryTexts, TheRealLauncherHandsTheExplorerLinkToTheDesktopServices)
{
    // Lives on the stack of this test, so the handler that points to it has to be removed before
    // the test returns.
    UrlSink sink;
    // Registered for https alone, the scheme of the prefix used here.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    auto chain = std::make_shared<ChainDataStruct>();
    chain->setScannerPrefix(kEtherscan);
    // The slash in the hash is the point of the fixture: it has to come out as %2F, both in the
    // address openExplorer returns and in the one the desktop services pass on.
    const auto tx = txFixture(QStringLiteral("0xfeed/1"), Chains::Ethereum, -1, std::nullopt);
    EXPECT_EQ(history::openExplorer(*tx, chain.get()), kEtherscan + "0xfeed%2F1");
    // Unset before the check, so no later link can reach the sink once it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(sink.urls, (QStringList{kEtherscan + "0xfeed%2F1"}));
}

TEST(HistoryTexts, ExplorerLinksOpenOnlyWebAddressesWithTheHashAsOneSegment)
{
    // The chain's prefix, the transaction's hash and the expected address; an empty url means that
    // there is nothing to open.
    struct Case { QString prefix, hash, url; };
    // The second row shows the escaping: in "a/b?c#d e" the slash becomes %2F, the question mark
    // %3F, the hash sign %23 and the space %20, so none of them can start a new segment, a query
    // or a fragment. Both http and https prefixes give a link; an empty prefix, an empty hash,
    // another scheme or a prefix without a scheme gives none.
    const Case cases[] = {
        {kEtherscan, "0xabc123", "https://etherscan.io/tx/0xabc123"},
        {kEtherscan, "a/b?c#d e", "https://etherscan.io/tx/a%2Fb%3Fc%23d%20e"},
        {"http://explorer.local/t/", "h", "http://explorer.local/t/h"},
        {"", "0xabc123", ""},
        {kEtherscan, "", ""},
        {"javascript:alert(1)//", "x", ""},
        {"file:///tmp/", "x", ""},
        {"etherscan.io/tx/", "x", ""},
    };
    // The prefix and hash are streamed into the message because the loop alone would not tell
    // which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(explorerUrl(c.prefix, c.hash), c.url) << c.prefix.toStdString() << " + " << c.hash.toStdString();
}

TEST(HistoryTexts, AmountsAndFiatValuesFollowEachRowsRules)
{
    // The price of 64250 is what the expected fiat values are worked out from.
    auto chain = coinFixture(Chains::Bitcoin, "Bitcoin", "BTC", "bitcoin.png", 64250);
    // amount5 is the coin amount rounded to at most five decimals with at least one kept; the two
    // fiat columns differ only in the plus sign that the desktop puts before money received.
    struct Case { double amount; QString amount5; QString phoneFiat; QString desktopFiat; };
    // 0.123456 rounds to 0.12346 and is worth 0.123456 * 64250 = 7932.048, shown as 7932.05: the
    // value comes from the full amount, since the rounded one would give 7932.31. In the same way
    // -0.000004 shows as -0.0 but is still worth -0.26. A negative amount keeps its minus even
    // when it rounds to zero, while an exact zero has no sign.
    const Case cases[] = {
        {0.123456, "+0.12346", "7932.05 EUR", "+7932.05 EUR"},
        {-2, "-2.0", "-128500.0 EUR", "-128500.0 EUR"},
        {-0.000004, "-0.0", "-0.26 EUR", "-0.26 EUR"},
        {-0.00000001, "-0.0", "-0.0 EUR", "-0.0 EUR"},
        {0, "0.0", "0.0 EUR", "0.0 EUR"},
        {1.0 / 3, "+0.33333", "21416.67 EUR", "+21416.67 EUR"},
    };
    for (const Case &c : cases) {
        const auto tx = txFixture("h", Chains::Bitcoin, c.amount, std::nullopt);
        // The direction is derived from the amount and then handed to amountText, the way a row's
        // text depends on both.
        const auto category = history::categoryOf(*tx);
        EXPECT_EQ(history::amountText(*tx, category), c.amount5) << c.amount;
        EXPECT_EQ(history::fiatText(*tx, chain.get(), "EUR", false), c.phoneFiat) << c.amount;
        EXPECT_EQ(history::fiatText(*tx, chain.get(), "EUR", true), c.desktopFiat) << c.amount;
        // Without the chain there is no price to multiply by, so the text is empty and not a zero
        // value.
        EXPECT_EQ(history::fiatText(*tx, nullptr, "EUR", true), "") << "no fiat value without the chain's record";
    }
    // A default transaction has neither an amount nor addresses; the two calls have to cope with
    // that and give an answer instead of failing.
    TransactionStruct unset;
    EXPECT_EQ(history::categoryOf(unset), TransactionCategories::sent) << "a missing amount counts as sent";
    EXPECT_EQ(history::counterpartyAddress(unset, TransactionCategories::sent), "");
}

// Mounts the real pages and replaces what lies behind them. A test puts transactions into
// `fetched` for the fake refresh to store, or stores them itself, then mounts a layout and reads
// the rows through page(), row() and listed(). Links end up in `opened`, and `fetches` counts the
// refreshes the page asked for.
class HistoryTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // Runs first, so that the values set below are the ones a test starts from.
        ScreenFixture::SetUp();
        // Gives each coin a prefix of its own, with the abbreviation in lower case as a path
        // segment (BTC becomes btc), so a link opened for the wrong chain shows up in the
        // comparison.
        for (const auto &c : coins)
            c->setScannerPrefix(QStringLiteral("https://explorer.example/%1/tx/").arg(c->abbreviation().toLower()));
        // The first coin is Ethereum, whose links the tests compare with kEtherscan.
        coins[0]->setScannerPrefix(kEtherscan);
        state->setSupportedChains(coins);
        // From here every test starts locked, with no wallet, no filter and no refresh under way;
        // each test then adds just what it needs.
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->setIsLoadingTransactions(false);
        state->setHasSetupWallet(false);
        state->setTransactionsFilter(nullptr);
        state->setPageTopMargin(8);

        // A reference to the services in use, so the assignment that follows puts all of them back
        // to their defaults before one is replaced.
        auto &s = HistoryServices::current();
        s = HistoryServices{};
        // The refresh as the wallet services run it: the flag, one callback per account that
        // received something, the flag cleared and one more callback.
        s.getAllTransactions = [this](pelko::services::AsyncCallback callback) -> QCoro::Task<QList<Chains>> {
            // Counted before anything else happens, so a refresh that is still running is
            // included.
            ++fetches;
            state->update([this] { state->setIsLoadingTransactions(true); });
            // With nothing in `fetched` the wallet's transactions are left alone. Tests that store
            // their own rows rely on this: storing the empty list here would wipe them as soon as
            // the page refreshes.
            if (!fetched.isEmpty())
                storeTransactions(state->currentWallet(), fetched);
            // Awaited while the loading flag is still set, so the page handles new rows in the
            // middle of a refresh as well as at its end.
            co_await callback();
            state->update([this] { state->setIsLoadingTransactions(false); });
            co_await callback();
            co_return QList<Chains>(unread); // a copy: the member serves every refresh
        };
        // Returning true reports the link as opened. The address is recorded fully encoded, so the
        // expected strings contain escapes such as %2F.
        corvane::setUrlOpener([this](const QUrl &url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        // Lets the real unlock sheet be used without outside services; TearDown takes it out
        // again.
        installOfflineUnlock();
    }

    void TearDown() override
    {
        // The pages go first, while the services they may still call are in place. The refresh and
        // the opener capture this fixture, so both must be replaced before it is destroyed.
        harness.reset();
        HistoryServices::current() = HistoryServices{};
        removeOfflineUnlock();
        // An empty function drops the recording opener together with its pointer to this test.
        corvane::setUrlOpener({});
        state->setIsLoadingTransactions(false);
        state->setTransactionsFilter(nullptr);
        // The base class goes last because the lines above still work on the state.
        ScreenFixture::TearDown();
    }

    WalletStructPtr addWallet()
    {
        // Built from the offered coins, without transactions of its own.
        auto wallet = walletFixture(coins, {});
        wallet->setAlias(QStringLiteral("Main"));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        state->setWallets({wallet});
        // The wallet is made current but stays locked: tests that need it open set the flag
        // themselves, before mounting.
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        return wallet;
    }

    // The fixture wallet stored with a password record, so the real unlock sheet opens it.
    WalletStructPtr addStoredWallet()
    {
        // Used only to build the wallet. The state is emptied again below, so that the service
        // adds it as the first and only one.
        auto wallet = addWallet();
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        // Waits until the wallet is stored with the password; the sheet can only be opened with
        // the same kPassword.
        QCoro::waitFor(pelko::services::addWallet(state, wallet, kPassword,
            QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about")));
        // Selects the stored wallet and locks it again, so a test has to go through the sheet to
        // see the rows.
        state->update([&] {
            state->setCurrentWalletIndex(0);
            state->setCurrentWallet(state->wallets().first());
            state->setHasSetupWallet(true);
            state->setIsUnlocked(false);
        });
        // The state's own current wallet is returned and not the one built above, so what a test
        // stores in it is what the page shows.
        return state->currentWallet();
    }

    // The caller must already have tapped whatever opens the sheet. The assertions end only this
    // helper, not the test that called it.
    void unlockThroughTheSheet()
    {
        ASSERT_TRUE(ui().waitFor("unlockPasswordFieldInput"));
        settle();
        // A fatal failure inside a helper returns only from that helper; the wrapper stops here
        // too, so the wait below does not run after a failed entry.
        ASSERT_NO_FATAL_FAILURE(typeIntoUnlockSheet(kPassword));
        // Both conditions are needed: the wallet can be unlocked while the sheet is still fading,
        // and it would then lie over the rows and buttons the test goes on to use.
        ASSERT_TRUE(ui().waitUntil([&] {
            ui().advance(100); // the sheet's fade
            return state->isUnlocked() && !ui().find("unlockSheet");
        }));
    }

    void mount(bool desktop)
    {
        // Takes the route and the page name of both layouts and lets the flag choose, so one test
        // body can loop over phone and desktop.
        ASSERT_TRUE(ui().mountLayout(QStringLiteral("Transactions"), QStringLiteral("TransactionsDesktop"),
                                     QStringLiteral("transactionsPage"), QStringLiteral("transactionsDesktopPage"), desktop));
        settle();
    }

    // Lets pending events and bindings finish, so that a check after a tap or a state change sees
    // the result.
    void settle() { ui().rest(150); }

    TransactionsPageModel *page()
    {
        // Only one of the two layouts is mounted at a time, so the phone's name is tried first and
        // the desktop's after it.
        QQuickItem *p = ui().find(QStringLiteral("transactionsPage"));
        if (!p)
            p = ui().find(QStringLiteral("transactionsDesktopPage"));
        // Null when no page is mounted or its "history" property holds another type. The model
        // belongs to the mounted page, so call this again after a reset instead of keeping the
        // pointer.
        return p ? qobject_cast<TransactionsPageModel *>(p->property("history").value<QObject *>()) : nullptr;
    }

    // Null when the hash is not listed. A transaction without a hash has to be looked up by its
    // entry's key instead.
    QQuickItem *row(const QString &hash) { return ui().find(QStringLiteral("historyRow_") + hash); }

    // A Bitcoin payment of 0.015 from `address`, handed over at `since` and then proven gone (or
    // found with its outcome unproven): held no more, listed for the history.
    void listNotSent(const QString &address, const QString &hash, qint64 since, bool unproven = false)
    {
        PendingPayment p;
        // Chain and network are the same for a plain Bitcoin payment.
        p.chain = p.network = Chains::Bitcoin;
        p.address = address;
        p.hash = hash;
        // Text without a sign, as the row is expected to show it later.
        p.amount = QStringLiteral("0.015");
        p.recipient = QStringLiteral("bc1qaliceaddress000000000000000000000alice");
        p.since = since;
        auto &payments = PendingPayments::of(*state);
        // The payment has to be remembered first: moveToNotSent gets only the chain, the address
        // and the hash, and moves the payment they name. The last argument decides between "Not
        // sent" and "Outcome unknown".
        payments.remember(p);
        payments.moveToNotSent(Chains::Bitcoin, address, {hash}, unproven);
    }

    // An unlocked wallet whose Bitcoin account is the address answered.
    QString unlockedWithOwnBitcoin()
    {
        // A payment is listed only if its address belongs to an account of the wallet, so the
        // Bitcoin account is given this known address.
        const QString own = QStringLiteral("bc1qownaddress0000000000000000000000000own");
        auto wallet = addWallet();
        for (const auto &a : wallet->accounts())
            if (a->chain() == Chains::Bitcoin)
                a->setAddress(own);
        state->setIsUnlocked(true);
        return own;
    }

    // The listed rows' hashes, top to bottom.
    QStringList listed()
    {
        // Day titles are entries too and are skipped, so the result holds only transactions.
        // Without a page the list is empty, which is why tests assert page() first.
        QStringList out;
        if (auto *p = page())
            for (const auto &e : p->rows()->entries())
                if (e.kind == HistoryRows::Transaction)
                    out << e.tx->id();
        return out;
    }

    QString text(QQuickItem *in, const QString &name) { return ui().textIn(in, name); }

    void openFilter()
    {
        // Both layouts use the same object names here, so the helper serves either.
        ASSERT_TRUE(ui().click("historyFilter"));
        ASSERT_TRUE(ui().waitFor("filterPanel"));
        settle();
    }

    void closeTop()
    {
        // Pops the top route as going back would, then gives the closing transition time to end
        // before the caller looks for what is gone.
        CVRouter::instance()->safePop();
        ui().advance(400);
        settle();
    }

    void shots(const QString &name) { ui().shots("PELKO_HISTORY_SHOTS", name); }

    // What the fake refresh stores in the current wallet each time it runs; empty means that it
    // stores nothing.
    QList<TransactionStructPtr> fetched;
    QList<Chains> unread; // what the fake refresh could not read
    // Grows across mounts, so a test that loops over layouts sets it back to zero before it
    // expects an exact count again.
    int fetches = 0;
    QStringList opened;
    // Used both to store the wallet and to fill in the sheet, so the two cannot drift apart.
    static inline const QString kPassword = QStringLiteral("Abcdef1!");
};

// A payment the network proved gone shows in its account's history, on both layouts, as "Not sent"
// at the time it was handed over, and follows the asset filter; one of an account the wallet does
// not hold shows nowhere. Nothing of it left: its amount and value carry no minus sign ("-0.015"
// read as money gone out), and it offers no explorer link, its hash never having been on chain.
TEST_F(HistoryTest, APaymentProvenGoneShowsAsNotSentOnBothLayouts)
{
    const QString own = unlockedWithOwnBitcoin();
    fetched = smallHistory();
    // Two payments that differ only in their account: the wallet's own address and a foreign one,
    // which must not appear in the list.
    for (const auto &[address, hash] : {std::pair{own, QStringLiteral("tx-not-sent")},
                                        std::pair{QStringLiteral("bc1qsomeoneelse000000000000000000000000else"),
                                                  QStringLiteral("tx-not-sent-elsewhere")}}) {
        // Handed over 30 seconds ago, which places the row between the two other payments of
        // today.
        listNotSent(address, hash, QDateTime::currentMSecsSinceEpoch() - 30000);
    }
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // The filter is kept in the state and outlives the page, so the phone's pass would
        // otherwise leave the desktop with Bitcoin and "sent" chosen.
        state->setTransactionsFilter(nullptr);
        mount(desktop);
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(listed(), (QStringList{"tx-today-btc", "tx-not-sent", "tx-today-eth", "tx-yesterday-sol",
                                         "tx-march-eth", "tx-march-usdt", "tx-undated-btc"}));
        QQuickItem *notSent = row(QStringLiteral("tx-not-sent"));
        ASSERT_NE(notSent, nullptr);
        EXPECT_EQ(text(notSent, "rowDirection"), "Not sent");
        // No minus sign, and the value follows from the same amount: 0.015 * 64250 = 963.75.
        EXPECT_EQ(text(notSent, "rowAmount"), "0.015");
        EXPECT_EQ(text(notSent, "rowFiat"), "963.75 USD");
        EXPECT_EQ(text(row("tx-today-eth"), "rowDirection"), "Sent");
        EXPECT_TRUE(text(row("tx-today-eth"), "rowAmount").startsWith(QLatin1Char('-')));
        // The desktop opens links from a button, so it is enough that the button is absent or
        // hidden. The phone has no button, so the row itself is tapped and must open nothing.
        if (desktop) {
            QQuickItem *details = UiHarness::findIn(notSent, "rowDetails");
            EXPECT_TRUE(!details || !details->isVisible()) << "the row offers the explorer";
        } else {
            ASSERT_TRUE(ui().click(QStringLiteral("historyRow_tx-not-sent")));
        }
        settle();
        EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(' ')).toStdString();
        shots(desktop ? QStringLiteral("history-not-sent-desktop") : QStringLiteral("history-not-sent-phone"));
        // Chains come first, directions second, and an empty list means no restriction.
        page()->applyFilter({Chains::Ethereum}, {});
        EXPECT_FALSE(listed().contains(QStringLiteral("tx-not-sent")));
        // A payment that was not sent still counts as "sent" for the filter. The other Bitcoin
        // rows were received, so this one remains alone.
        page()->applyFilter({Chains::Bitcoin}, {TransactionCategories::sent});
        EXPECT_EQ(listed(), QStringList{QStringLiteral("tx-not-sent")});
        harness.reset();
    }
}

// A payment whose outcome was not proven (its counter used, its taker unknown) shows as "Outcome
// unknown", without a sign, and keeps its explorer link so that the user can check it there; a
// "Not sent" row goes once the history lists the same hash (whatever the case of its hex): the
// payment appeared after all, and shows once, as its own row tells it. On both layouts.
TEST_F(HistoryTest, AnUnprovenPaymentShowsItsOutcomeUnknownAndARowTheHistoryListsGoes)
{
    const QString own = unlockedWithOwnBitcoin();
    // One moment serves all the times below, so the order of the rows does not depend on how long
    // the setup takes.
    const QDateTime now = QDateTime::currentDateTime();
    fetched = smallHistory(now);
    // The listed twin of the payment remembered as TX-APPEARED. It has its own time of 20 seconds
    // ago, so it stands above tx-unknown at 30 seconds.
    fetched << txFixture(QStringLiteral("tx-appeared"), Chains::Bitcoin, -0.015, now.addSecs(-20));
    for (const auto &[hash, unproven] : {std::pair{QStringLiteral("tx-unknown"), true},
                                         std::pair{QStringLiteral("TX-APPEARED"), false}}) {
        listNotSent(own, hash, now.toMSecsSinceEpoch() - 30000, unproven);
    }
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // The phone's pass opens a link; without this the desktop's pass would start with it.
        opened.clear();
        mount(desktop);
        ASSERT_NE(page(), nullptr);
        // Six rows of the small history, the payment that appeared and the unknown one make eight.
        // TX-APPEARED does not add a ninth.
        EXPECT_EQ(listed(), (QStringList{"tx-today-btc", "tx-appeared", "tx-unknown", "tx-today-eth",
                                         "tx-yesterday-sol", "tx-march-eth", "tx-march-usdt", "tx-undated-btc"}));
        QQuickItem *unknown = row(QStringLiteral("tx-unknown"));
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(text(unknown, "rowDirection"), "Outcome unknown");
        EXPECT_EQ(text(unknown, "rowAmount"), "0.015");
        EXPECT_EQ(text(row("tx-appeared"), "rowDirection"), "Sent");
        if (desktop) {
            QQuickItem *details = UiHarness::findIn(unknown, "rowDetails");
            ASSERT_NE(details, nullptr);
            EXPECT_TRUE(details->isVisible());
        } else {
            ASSERT_TRUE(ui().click(QStringLiteral("historyRow_tx-unknown")));
            settle();
            // Fatal, because the next line reads the first element.
            ASSERT_EQ(opened.size(), 1);
            EXPECT_TRUE(opened[0].endsWith(QStringLiteral("tx-unknown"))) << opened[0].toStdString();
        }
        shots(desktop ? QStringLiteral("history-unknown-desktop") : QStringLiteral("history-unknown-phone"));
        harness.reset();
    }
}

TEST_F(HistoryTest, PhoneJourneyGroupsFiltersAndOpensTheExplorer)
{
    addWallet();
    state->setIsUnlocked(true);
    // Must be set before mounting, since the page refreshes as soon as it opens unlocked.
    fetched = smallHistory();
    mount(false);

    EXPECT_EQ(fetches, 1) << "an unlocked, idle page refreshes the history once";
    ASSERT_NE(page(), nullptr);
    // Days run from the newest to the oldest, and a transaction without a date goes under
    // "Unknown" at the end.
    EXPECT_EQ(page()->dayTitles(), (QStringList{"Today", "Yesterday", "Mar 5, 2024", "Unknown"}));
    EXPECT_EQ(listed(), (QStringList{"tx-today-btc", "tx-today-eth", "tx-yesterday-sol", "tx-march-eth", "tx-march-usdt",
                                     "tx-undated-btc"}))
        << "the duplicate hash is shown once";
    ASSERT_NE(row("tx-today-btc"), nullptr);
    EXPECT_EQ(text(row("tx-today-btc"), "rowDirection"), "Received");
    EXPECT_EQ(text(row("tx-today-btc"), "rowAmount"), "+0.02");
    // 0.02 * 64250 = 1285. The phone leaves out the plus sign that the desktop puts before the
    // same value.
    EXPECT_EQ(text(row("tx-today-btc"), "rowFiat"), "1285.0 USD");
    // Long addresses are cut to the first seven and the last three characters.
    EXPECT_EQ(text(row("tx-today-btc"), "rowCounterparty"), "bc1qcou...001");
    EXPECT_EQ(text(row("tx-today-eth"), "rowDirection"), "Sent");
    EXPECT_EQ(text(row("tx-today-eth"), "rowAmount"), "-0.5");
    EXPECT_EQ(ui().find("historyEmpty"), nullptr);
    EXPECT_NE(ui().find("historyFilter"), nullptr);
    shots(QStringLiteral("history-groups"));

    // A row tap opens the chain's explorer with the hash.
    ASSERT_TRUE(ui().click("historyRow_tx-today-eth"));
    EXPECT_EQ(opened, (QStringList{kEtherscan + "tx-today-eth"}));

    // "Sent" alone: received rows go; the choice is stored at once.
    openFilter();
    shots(QStringLiteral("history-filter"));
    ASSERT_TRUE(ui().click("option_0"));
    settle();
    EXPECT_EQ(listed(), (QStringList{"tx-today-eth", "tx-march-eth"}));
    EXPECT_EQ(state->transactionsFilter()->categories(), (QList<TransactionCategories>{TransactionCategories::sent}));

    // ETH from the sheet: nothing applies until the sheet closes, and the back arrow closes it.
    ASSERT_TRUE(ui().click("filterToken"));
    ASSERT_TRUE(ui().waitFor("tokensList"));
    settle();
    shots(QStringLiteral("history-tokens-sheet"));
    // Bitcoin is tapped on and off again around Ethereum, so only Ethereum may be left when the
    // sheet closes.
    ASSERT_TRUE(ui().click("tokenRow_Bitcoin"));
    ASSERT_TRUE(ui().click("tokenRow_Ethereum"));
    ASSERT_TRUE(ui().click("tokenRow_Bitcoin"));
    settle();
    EXPECT_EQ(listed(), (QStringList{"tx-today-eth", "tx-march-eth"})) << "the page waits for the sheet to close";
    ASSERT_TRUE(ui().click("topBarLeft"));
    ui().advance(400);
    settle();
    EXPECT_EQ(ui().find("tokensList"), nullptr);
    EXPECT_EQ(state->transactionsFilter()->tokens(), (QList<Chains>{Chains::Ethereum}));
    closeTop();
    EXPECT_EQ(ui().find("filterPanel"), nullptr);
    EXPECT_EQ(listed(), (QStringList{"tx-today-eth", "tx-march-eth"}));

    // A restart keeps the filter.
    harness.reset();
    // The writes have to reach the store before a second state reads it; otherwise it could load
    // the filter as it was earlier.
    QCoro::waitFor(state->flushWrites());
    // A separate state over the same store stands for the restarted application: it knows only
    // what was written.
    CVAppState restarted;
    QCoro::waitFor(restarted.initializePersistedState(&store));
    EXPECT_EQ(restarted.transactionsFilter()->tokens(), (QList<Chains>{Chains::Ethereum}));
    EXPECT_EQ(restarted.transactionsFilter()->categories(), (QList<TransactionCategories>{TransactionCategories::sent}));
    // The pages work on the fixture's state, so the loaded filter is handed over before the page
    // is mounted again.
    state->setTransactionsFilter(restarted.transactionsFilter());
    mount(false);
    EXPECT_EQ(listed(), (QStringList{"tx-today-eth", "tx-march-eth"}));
    EXPECT_TRUE(page()->filterActive());

    // "Reset Filters": every chain, both directions, stored.
    openFilter();
    ASSERT_TRUE(ui().click("filterReset"));
    settle();
    // Six is the whole small history with its duplicate counted once.
    EXPECT_EQ(listed().size(), 6);
    EXPECT_TRUE(state->transactionsFilter()->tokens().isEmpty());
    EXPECT_TRUE(state->transactionsFilter()->categories().isEmpty());
    closeTop();
    QCoro::waitFor(state->flushWrites());
    CVAppState again;
    QCoro::waitFor(again.initializePersistedState(&store));
    EXPECT_TRUE(again.transactionsFilter()->tokens().isEmpty());
    EXPECT_TRUE(again.transactionsFilter()->categories().isEmpty());
}

TEST_F(HistoryTest, ExplorerLinksKeepTheHashOneSegmentAndNeedAPrefix)
{
    auto wallet = addWallet();
    state->setIsUnlocked(true);
    // Changed after the coins were handed to the state; the entries are shared pointers, so the
    // page sees the empty prefix.
    coins[2]->setScannerPrefix(QString()); // Bitcoin: no explorer
    // Five seconds apart, so the rows stand in a known order: escaped hash, no prefix, no hash.
    // `fetched` stays empty, so the refresh leaves them as they are.
    storeTransactions(wallet, {txFixture("a/b?c=1", Chains::Ethereum, -1, QDateTime::currentDateTime()),
                               txFixture("no-prefix", Chains::Bitcoin, 1, QDateTime::currentDateTime().addSecs(-5)),
                               txFixture("", Chains::Ethereum, 2, QDateTime::currentDateTime().addSecs(-10))});
    mount(false);
    ASSERT_EQ(listed().size(), 3);
    ASSERT_TRUE(ui().click("historyRow_a/b?c=1"));
    ASSERT_TRUE(ui().click("historyRow_no-prefix"));
    // The row without a hash cannot be found by it, so its key is taken from the model. Entry 0 is
    // the title of the day and 1 to 3 are the rows, which makes this the third one.
    ASSERT_TRUE(ui().click(QStringLiteral("historyRow_") + page()->rows()->entries().at(3).key));
    EXPECT_EQ(opened, (QStringList{kEtherscan + "a%2Fb%3Fc%3D1"})) << "no prefix or no hash opens nothing";
}

TEST_F(HistoryTest, LockedPhoneUnlocksThroughTheSheetAndThenLoads)
{
    addStoredWallet();
    fetched = smallHistory();
    mount(false);
    // A locked page must not ask for a refresh; the only one comes after the unlock.
    EXPECT_EQ(fetches, 0);
    EXPECT_NE(ui().find("historyUnlock"), nullptr);
    EXPECT_EQ(ui().find("historyFilter"), nullptr) << "no Filter button while locked";
    EXPECT_EQ(ui().find("historyList"), nullptr);
    shots(QStringLiteral("history-locked"));

    ASSERT_TRUE(ui().click("historyUnlock"));
    unlockThroughTheSheet();
    // Waits for the flag as well as the count, because the count rises at the start of the
    // refresh, before any row is stored.
    ASSERT_TRUE(ui().waitUntil([&] { return fetches == 1 && !state->isLoadingTransactions(); }, 5000));
    settle();
    EXPECT_EQ(page()->dayTitles().size(), 4);
    EXPECT_NE(row("tx-yesterday-sol"), nullptr);
    EXPECT_NE(ui().find("historyFilter"), nullptr);

    // Locking hides the days, unlocking shows them again without a fetch.
    state->update([&] { state->setIsUnlocked(false); });
    settle();
    EXPECT_EQ(ui().find("historyList"), nullptr);
    state->update([&] { state->setIsUnlocked(true); });
    settle();
    EXPECT_NE(row("tx-yesterday-sol"), nullptr);
    // The count is unchanged, so the rows came back from the wallet and not from a second refresh.
    EXPECT_EQ(fetches, 1);
}

TEST_F(HistoryTest, APageOpenedDuringARefreshListsTheStoredTransactions)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        auto wallet = addWallet();
        storeTransactions(wallet, smallHistory());
        state->setIsUnlocked(true);
        // Set before mounting, as if another part of the application had already started a
        // refresh. The page must show what is stored beside the loading sign and not begin its
        // own.
        state->setIsLoadingTransactions(true);
        fetches = 0;
        mount(desktop);
        EXPECT_EQ(fetches, 0) << "no second refresh";
        EXPECT_EQ(listed().size(), 6);
        EXPECT_NE(row("tx-march-usdt"), nullptr);
        EXPECT_NE(ui().find("historyLoading"), nullptr);
        harness.reset();
        // Cleared once the page is gone, so the change cannot affect the pass that has just ended.
        state->setIsLoadingTransactions(false);
    }
}

TEST_F(HistoryTest, DesktopUnlockThroughTheConnectElementListsTheStoredRows)
{
    auto wallet = addStoredWallet();
    // Stored up front, because on this layout the unlock starts no refresh that could bring them.
    storeTransactions(wallet, smallHistory());
    mount(true);
    EXPECT_EQ(ui().text("historyEmptyText"), "Unlock your wallet to view tx's");
    EXPECT_NE(ui().find("historyFilter"), nullptr) << "the desktop offers the filter while locked";
    shots(QStringLiteral("history-locked"));

    ASSERT_TRUE(ui().click("connectPill"));
    unlockThroughTheSheet();
    ASSERT_TRUE(ui().waitFor("historyRow_tx-today-btc", 5000));
    settle();
    EXPECT_EQ(fetches, 0) << "the element's unlock loads nothing";
    EXPECT_EQ(page()->dayTitles(), (QStringList{"Today", "Yesterday", "Mar 5, 2024", "Unknown"}));
    EXPECT_EQ(ui().find("historyEmptyText"), nullptr);
    QQuickItem *r = row("tx-today-btc");
    EXPECT_EQ(text(r, "rowAsset"), "BTC");
    EXPECT_EQ(text(r, "rowAmount"), "+0.02");
    // Same amount as on the phone, but with a plus sign, as the desktop shows received values.
    EXPECT_EQ(text(r, "rowFiat"), "+1285.0 USD");
    EXPECT_EQ(text(r, "rowAddress"), "bc1qcou...001");
    EXPECT_EQ(text(r, "rowContact"), "Unkown User");

    // Only the Details button opens the link.
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(row("tx-today-eth"), "rowDirection")));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(ui().clickItem(UiHarness::findIn(row("tx-today-eth"), "rowDetails")));
    settle();
    EXPECT_EQ(opened, (QStringList{kEtherscan + "tx-today-eth"}));
    shots(QStringLiteral("history-groups"));
}

TEST_F(HistoryTest, AChainNoLongerOfferedShowsNeutrallyOnBothRows)
{
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        auto wallet = addWallet();
        storeTransactions(wallet, {txFixture("dash-1", Chains::Dash, 3, QDateTime::currentDateTime())});
        // The wallet keeps its Dash transaction while the list of offered chains no longer has
        // Dash, so the row has to manage without the chain's logo, price and prefix.
        QList<ChainDataStructPtr> offered;
        for (const auto &c : coins)
            if (c->id() != Chains::Dash)
                offered << c;
        state->setSupportedChains(offered);
        state->setIsUnlocked(true);
        mount(desktop);
        QQuickItem *r = row("dash-1");
        ASSERT_NE(r, nullptr);
        EXPECT_NE(UiHarness::findIn(r, "neutralLogo"), nullptr);
        // Empty and not zero, since the price came with the chain's record; the amount is still
        // shown.
        EXPECT_EQ(text(r, "rowFiat"), "");
        EXPECT_EQ(text(r, "rowAmount"), "+3.0");
        if (desktop) {
            EXPECT_EQ(text(r, "rowAsset"), "Dash");
            ASSERT_TRUE(ui().clickItem(UiHarness::findIn(r, "rowDetails")));
        } else {
            ASSERT_TRUE(ui().click("historyRow_dash-1"));
        }
        settle();
        EXPECT_TRUE(opened.isEmpty());
        harness.reset();
        // Puts Dash back, so the next pass starts from the full list before it leaves the coin out
        // again.
        state->setSupportedChains(coins);
    }
}

TEST_F(HistoryTest, TheDesktopInlinePanelAppliesEachTap)
{
    auto wallet = addWallet();
    storeTransactions(wallet, smallHistory());
    auto contact = std::make_shared<ContactStruct>();
    auto address = std::make_shared<ContactAddressStruct>();
    // The counterparty of tx-today-btc. Chain and address both belong to the contact's entry, and
    // the row then shows the alias.
    address->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcounterpartyaddress0001"));
    contact->setAlias(QStringLiteral("Alice")).setAddresses(QList<ContactAddressStructPtr>{address});
    wallet->setContacts(QList<ContactStructPtr>{contact});
    state->setIsUnlocked(true);
    mount(true);
    EXPECT_EQ(text(row("tx-today-btc"), "rowContact"), "Alice");

    openFilter();
    ASSERT_TRUE(ui().click("filterToken"));
    // An inline panel and not a sheet, so each tap reaches the list at once and nothing has to be
    // closed first.
    ASSERT_TRUE(ui().waitFor("filterTokensPanel"));
    settle();
    shots(QStringLiteral("history-filter"));
    ASSERT_TRUE(ui().click("tokenRow_Solana"));
    settle();
    EXPECT_EQ(listed(), (QStringList{"tx-yesterday-sol"}));
    EXPECT_EQ(state->transactionsFilter()->tokens(), (QList<Chains>{Chains::Solana}));
    ASSERT_TRUE(ui().click("tokenRow_Bitcoin"));
    settle();
    // The list stays sorted by time although Solana was chosen first; only the stored filter keeps
    // the order of the taps.
    EXPECT_EQ(listed(), (QStringList{"tx-today-btc", "tx-yesterday-sol", "tx-undated-btc"}));
    EXPECT_EQ(state->transactionsFilter()->tokens(), (QList<Chains>{Chains::Solana, Chains::Bitcoin})) << "in the order chosen";
    ASSERT_TRUE(ui().click("option_1")); // Received
    settle();
    EXPECT_EQ(state->transactionsFilter()->categories(), (QList<TransactionCategories>{TransactionCategories::received}));
    ASSERT_TRUE(ui().click("tokenRow_Solana"));
    ASSERT_TRUE(ui().click("tokenRow_Bitcoin"));
    settle();
    // With no chain left the filter lists all of them, but "Received" still applies, so the two
    // sent Ethereum rows stay out.
    EXPECT_EQ(listed(), (QStringList{"tx-today-btc", "tx-yesterday-sol", "tx-march-usdt", "tx-undated-btc"}))
        << "clearing the last chain lists every chain again";
    // The Token row closes the panel again.
    ASSERT_TRUE(ui().click("filterToken"));
    settle();
    EXPECT_EQ(ui().find("filterTokensPanel"), nullptr);
}

TEST_F(HistoryTest, AFailedRefreshIsShownAsOneAndTheStoredRowsStay)
{
    addWallet();
    state->setIsUnlocked(true);
    // The fake refresh returns this list as the chains it could not read; one entry is enough for
    // the page to report a failure.
    unread = {Chains::Bitcoin};
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        mount(desktop);
        EXPECT_EQ(fetches, 1);
        ASSERT_NE(page(), nullptr);
        EXPECT_TRUE(page()->loadFailed());
        EXPECT_EQ(page()->emptyText(), "Couldn't load your transactions");
        EXPECT_EQ(ui().text(desktop ? "historyEmptyText" : "emptyListText"), "Couldn't load your transactions")
            << "a failure is never an empty history";
        shots(QStringLiteral("history-failed"));
        harness.reset();
        // The next layout is expected to refresh exactly once again.
        fetches = 0;
    }

    // With stored rows the failure keeps them listed.
    storeTransactions(state->currentWallet(), smallHistory());
    mount(false);
    EXPECT_EQ(listed().size(), 6);
    EXPECT_EQ(ui().find("historyEmpty"), nullptr);
    harness.reset();

    // A refresh that reads everything again says "No transactions found" for an empty wallet.
    storeTransactions(state->currentWallet(), {});
    unread.clear();
    mount(true);
    EXPECT_EQ(ui().text("historyEmptyText"), "No transactions found");
}

// A notice over a list's only row hides all there is to read: "Refresh incomplete" keeps off it on
// both layouts.
TEST_F(HistoryTest, ANoticeKeepsOffTheListsOnlyRow)
{
    addWallet();
    state->setIsUnlocked(true);
    // Taken by itself so that the list has a single row, the one place where a notice could cover
    // everything.
    const TransactionStructPtr only = smallHistory().first();
    storeTransactions(state->currentWallet(), {only});
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        mount(desktop);
        ASSERT_EQ(listed(), QStringList{only->id()});
        QQuickItem *shown = row(only->id());
        ASSERT_NE(shown, nullptr);
        auto *toasts = ToastOverlayModel::instance();
        // The overlay is shared by the whole process, so notices from an earlier pass or test are
        // removed before the new one is measured.
        toasts->clear();
        AlertToast incomplete;
        incomplete.title = QStringLiteral("Refresh incomplete");
        incomplete.description = QStringLiteral("Bitcoin: the balance could not be read");
        incomplete.showErrorIcon = true;
        toasts->showCustomToast(std::move(incomplete), 10);
        ui().rest(500); // it slides in, then finds its place
        // The row's rectangle is mapped to scene coordinates, because positions within the list
        // cannot be compared with those of the overlay.
        expectToastsClearOfRects(ui(), {shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()))});
        shots(QStringLiteral("history-only-row-toast"));
        toasts->clear();
        harness.reset();
    }
}

TEST_F(HistoryTest, EmptyAndWalletlessStatesOnBothLayouts)
{
    // Without a wallet the layouts differ: the phone shows a connect element and still offers the
    // filter, while the desktop shows a text and hides it.
    mount(false);
    EXPECT_NE(ui().find("historyConnect"), nullptr);
    EXPECT_NE(ui().find("historyFilter"), nullptr) << "the phone offers the filter without a wallet";
    shots(QStringLiteral("history-nowallet"));
    harness.reset();
    mount(true);
    EXPECT_EQ(ui().text("historyEmptyText"), "Connect a wallet to view tx's");
    EXPECT_EQ(ui().find("historyFilter"), nullptr);
    shots(QStringLiteral("history-nowallet"));
    harness.reset();

    // An open wallet without transactions: the refresh succeeds and stores nothing, so both
    // layouts say that nothing was found. Only the name of the text item differs.
    addWallet();
    state->setIsUnlocked(true);
    for (const bool desktop : {false, true}) {
        mount(desktop);
        if (desktop)
            EXPECT_EQ(ui().text("historyEmptyText"), "No transactions found");
        else
            EXPECT_EQ(ui().text("emptyListText"), "No transactions found");
        shots(QStringLiteral("history-empty"));
        harness.reset();
    }
}

} // namespace

#include "history_test.moc"
