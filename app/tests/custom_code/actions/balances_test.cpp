// Balances: every account asked at once, answers applied together to the wallet the refresh
// started for, failures kept apart, and the busy flag cleared on every path.

#include "market_fixture.h"

#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_list.h"
#include "corvane/timer/corvane_clock.h"
#include "managers/app_helpers.h"
#include "managers/toast_service.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <thread>

using namespace pelko::services;
using namespace pelko::test;
using chainlib::Json;

namespace {

// Drives the balance and price refreshes against scripted nodes, a scripted price answer and a
// store whose writes can be delayed or failed, then checks the accounts, fiat total, log, toasts
// and saved wallet list. A test sets its answers first, starts the coroutine and looks at the
// results once await returns; the overlap tests hold the coroutine and change state while nodes
// still answer. Node answers are text in base units, scaled by the chain's decimals into an
// account's balance. Whatever a script shares with the test during a refresh is atomic or locked.
// The toast service and the clock mode are process-wide, so scope guards put them back.
QCoro::Task<> nothing()
{
    co_return;
}

class BalancesTest : public MarketFixture
{
protected:
    // Accounts are found by position, not by chain: the tests count on bitcoin, ethereum, solana
    // and cardano at 0 to 3, with an added account following at 4. Reordering the fixture's
    // accounts would make the checks read the wrong chain.
    double balanceOf(const WalletStructPtr &w, int i) const { return w->accounts().at(i)->balance(); }
    void answerAllPrices(double btcPrice)
    {
        // Just the bitcoin price varies between tests. The fixed 0.5 for cardano also enters
        // expected totals, because its kept balance of 4 adds 4 × 0.5 = 2 to them.
        answerPrices(Json::array({market("bitcoin", btcPrice), market("ethereum", 3000), market("solana", 150),
                                  market("tether", 1.0), market("cardano", 0.5)}));
    }
};

TEST_F(BalancesTest, OneBadChainKeepsItsBalanceAndTheOthersApplyInOneSave)
{
    // Dash is not offered; Cardano is offered but has no chain class here.
    auto accounts = first->accounts();
    // Appended last, so it is read back at index 4, where the 6.0 must survive the refresh.
    accounts << account(Chains::Dash, "dash-1", 6.0);
    first->setAccounts(accounts);
    setBalanceScript([](const std::string &name, const std::string &) -> std::string {
        // 29000000 divided by 10^8 is the 0.29 expected below.
        if (name == "bitcoin")
            return "29000000";
        if (name == "ethereum")
            throw chainlib::ChainError("node is down");
        return "1234567890123456789"; // solana: more digits than a double holds
    });
    // Raised by hand so that the clearing at the end can be seen. The spy is created after it, so
    // the notification count covers the refresh alone.
    state.setIsUpdatingBalances(true);
    QSignalSpy changed(&state, &CVAppState::changed);

    const QList<Chains> failed = await(updateBalances(&state));

    EXPECT_EQ(balanceOf(first, 0), 0.29);
    EXPECT_EQ(balanceOf(first, 1), 2.0);
    // Compared with the double parsed from the exact decimal text. Turning the 19 digits into a
    // double first and dividing by 10^9 afterwards would round twice and could land on a
    // neighbouring value.
    EXPECT_EQ(balanceOf(first, 2), QByteArray("1234567890.123456789").toDouble());
    EXPECT_EQ(balanceOf(first, 3), 4.0);
    EXPECT_EQ(balanceOf(first, 4), 6.0);
    // List comparison depends on order: Dash comes first although its account is last, and the
    // other failures follow in account order.
    EXPECT_EQ(failed, (QList<Chains>{Chains::Dash, Chains::Ethereum, Chains::Cardano}));
    // Two balances and the busy flag change, yet listeners hear of it once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(walletWrites(), 1);
    // Looks into the stored text itself, since the in-memory account would show 0.29 even if the
    // save had carried old figures.
    EXPECT_TRUE(store.entries.value(QStringLiteral("wallet")).contains(QStringLiteral("0.29")));
    EXPECT_FALSE(state.isUpdatingBalances());
    EXPECT_TRUE(logged("node is down"));
    EXPECT_TRUE(logged("Chains.Ethereum"));
}

TEST_F(BalancesTest, BalancesKeepTheBaseUnitsTheNodeGaveThroughARefreshAndARestart)
{
    // More digits than a double holds: the figure shown reads 0.1, the account holds 1 wei less.
    setBalanceScript([](const std::string &name, const std::string &) -> std::string {
        if (name == "ethereum")
            return "99999999999999999";
        if (name == "solana")
            return "1234567890123456789";
        // Bitcoin and Cardano fail in this round, which leaves bitcoin's base units unset for the
        // check below.
        throw chainlib::ChainError("node is down");
    });
    await(updateBalances(&state));
    const auto ethAccount = first->accounts().at(1);
    EXPECT_EQ(ethAccount->balance(), 0.1);
    // The exact text comes from the base units and the chain's 18 decimals: 17 nines are padded to
    // 18 places, giving 0.0 followed by 17 nines. Going through the double would print 0.1.
    EXPECT_EQ(exactBalance(ethAccount.get(), *eth), QStringLiteral("0.099999999999999999"));
    EXPECT_EQ(exactBalance(first->accounts().at(2).get(), *sol), QStringLiteral("1234567890.123456789"));
    EXPECT_EQ(first->accounts().at(0)->balanceBaseUnits(), std::nullopt) << "a failed read keeps the old figure alone";

    // One account's refresh keeps them too (leading zeros read as decimal digits); a failed one
    // leaves them as they were.
    setBalanceScript([](const std::string &name, const std::string &) -> std::string {
        // Read as decimal 29000001, which with 8 decimals is 0.29000001. A parser that took
        // leading zeros as octal would stop at the digit 9.
        if (name == "bitcoin")
            return "0029000001";
        throw chainlib::ChainError("node is down");
    });
    await(updateBalance(&state, nothing, *btc));
    await(updateBalance(&state, nothing, *eth));
    EXPECT_EQ(exactBalance(first->accounts().at(0).get(), *btc), QStringLiteral("0.29000001"));
    EXPECT_EQ(exactBalance(ethAccount.get(), *eth), QStringLiteral("0.099999999999999999"));

    // The one-account refresh changes memory only, so the list is stored explicitly here, and the
    // writes are flushed before a second state reads the same store.
    await(setWallets(&state, state.wallets()));
    await(state.flushWrites());
    // A second state on the same store plays the restart: what it finds can only have come through
    // the saved text.
    CVAppState restarted;
    await(restarted.initializePersistedState(&store));
    const auto stored = await(pelko::getWallets(&restarted));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(exactBalance(stored[0]->accounts().at(1).get(), *eth), QStringLiteral("0.099999999999999999"));
    EXPECT_EQ(exactBalance(stored[0]->accounts().at(0).get(), *btc), QStringLiteral("0.29000001"));
}

TEST_F(BalancesTest, WholeBaseUnitsAreReadInEveryFormTheChainsGiveAndAnythingElseKeepsTheBalance)
{
    // Digits, or the same number in the standard number text (the Cardano and Cosmos forms).
    const struct
    {
        // The pair is the node's text and the digits the account must hold afterwards. For example
        // 1.5e+21 is 15 followed by 20 zeros, and 0e-7 passes despite its negative exponent
        // because its value is still a whole number, zero.
        std::string answer;
        const char *baseUnits;
    } whole[] = {
        {"99999999999999999", "99999999999999999"},
        {"1999999999.0", "1999999999"},
        {"2500000.000", "2500000"},
        {"0.0", "0"},
        {"0", "0"},
        {"0029000001", "29000001"},
        {"1e+21", "1000000000000000000000"},
        {"1.5e+21", "1500000000000000000000"},
        {"2.5E3", "2500"},
        {"0e-7", "0"},
    };
    for (const auto &c : whole) {
        setBalanceScript([&](const std::string &name, const std::string &) { return name == "bitcoin" ? c.answer : "0"; });
        const auto failed = await(updateBalances(&state));
        // Asks about Bitcoin alone, since Cardano has no chain class here and is in the failed
        // list each time.
        EXPECT_FALSE(failed.contains(Chains::Bitcoin)) << c.answer;
        EXPECT_EQ(first->accounts().at(0)->balanceBaseUnits(), QString::fromLatin1(c.baseUnits)) << c.answer;
    }

    // A sign, a fraction that is not zero, an exponent form that is no whole number, no number.
    first->accounts().at(0)->setBalance(1.0);
    // The refusals depend on the form and length as well as the value. 1e+21 passes but 1e+100 and
    // 150 nines do not, and the last entry is the number 1 behind a million zeros, refused
    // although 0029000001 is accepted.
    for (const std::string &bad :
         std::vector<std::string>{"-5", "+5", "-0.0", "0.5", "1999999999.5", "1e-7", "1.5e+0", "5.", ".5", "1e", "12abc",
                                  "", "NaN", "Infinity", "1e+99999", "1e+100", std::string(150, '9'),
                                  std::string(1000000, '0') + "1"}) {
        // Emptied each round, or the message logged for an earlier bad answer would satisfy the
        // check for this one.
        logLines().clear();
        setBalanceScript([bad](const std::string &name, const std::string &) { return name == "bitcoin" ? bad : "0"; });
        const auto failed = await(updateBalances(&state));
        // Shortens the label, so that a failing check on the longest entry does not print a
        // million characters.
        const std::string shown = bad.substr(0, 40);
        EXPECT_EQ(balanceOf(first, 0), 1.0) << shown;
        // The last accepted answer had left base units of 0. They are gone because setting a plain
        // balance drops them, and a refused answer must not bring any back.
        EXPECT_EQ(first->accounts().at(0)->balanceBaseUnits(), std::nullopt) << shown;
        EXPECT_TRUE(failed.contains(Chains::Bitcoin)) << shown;
        EXPECT_TRUE(logged(QStringLiteral("The balance of Bitcoin is not a whole number of base units"))) << shown;
    }
}

TEST_F(BalancesTest, ALockedWalletReloadsPricesOnly)
{
    answerAllPrices(100);
    setBalanceScript([](const std::string &, const std::string &) { return "1"; });
    state.setIsUnlocked(false);
    state.setIsUpdatingBalances(true);
    // A total that fits no balances or prices, so any recalculation would show.
    state.setFiatTotal(5);
    QSignalSpy changed(&state, &CVAppState::changed);

    await(updateAllBalances(&state));

    EXPECT_EQ(btc->fiatRate(), 100);
    EXPECT_FALSE(state.isUpdatingBalances());
    // The new rates and the cleared busy flag reach listeners in one notification.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(chainScript().balanceCalls, 0);
    EXPECT_EQ(balanceOf(first, 0), 1.0);
    // The bitcoin rate has changed, yet the total stays: while the wallet is locked it is not
    // worked out again.
    EXPECT_EQ(state.fiatTotal(), 5);
    EXPECT_EQ(walletWrites(), 0);
}

TEST_F(BalancesTest, APriceFailureIsLoggedAndTheBalancesStillRefresh)
{
    // The price request gets an error status with an error body, so no rate is replaced and the
    // fixture's 2.0 remains in use.
    answerPrices(Json{{"error", "rate limited"}}, 429);
    setBalanceScript([](const std::string &name, const std::string &) { return name == "bitcoin" ? "300000000" : "0"; });
    state.setIsUnlocked(true);

    await(updateAllBalances(&state));

    EXPECT_EQ(balanceOf(first, 0), 3.0);
    // A 0 from the node is a real answer and replaces the 2.0, unlike a failed read, which would
    // have kept it.
    EXPECT_EQ(balanceOf(first, 1), 0.0);
    // The old prices (2.0 each): bitcoin 3, Cardano's kept 4.
    EXPECT_EQ(state.fiatTotal(), 14.0);
    EXPECT_FALSE(state.isUpdatingBalances());
    EXPECT_TRUE(logged("Price refresh failed: Failed to load price data"));
}

TEST_F(BalancesTest, WhatCouldNotBeReadIsShownOnceInOneToast)
{
    pelko::RecordingToastService toasts;
    pelko::ToastService::install(&toasts);
    // Declared after the toast recorder, so it is destroyed first and the global pointer is
    // cleared while the recorder still exists. It also runs when an ASSERT leaves the test early.
    const auto uninstall = qScopeGuard([] { pelko::ToastService::install(nullptr); });
    state.setIsUnlocked(true);
    // Renamed so that the toast's text proves it uses the chain's display name and not the name of
    // its enum value.
    eth->setName(QStringLiteral("Ethereum One"));
    auto accounts = first->accounts();
    accounts << account(Chains::Ethereum, "eth-2", 5.0); // two accounts on one chain: named once
    first->setAccounts(accounts);

    // Ethereum's node is down, Cardano has no chain class, and the prices fail too.
    answerPrices(Json{{"error", "rate limited"}}, 429);
    setBalanceScript([](const std::string &name, const std::string &) -> std::string {
        if (name == "ethereum")
            throw chainlib::ChainError("node is down");
        return "100000000";
    });
    await(updateAllBalances(&state));
    // An ASSERT, because the next lines index into the list and would run past its end if no toast
    // had come.
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown[0].toast.title, "Refresh incomplete");
    EXPECT_EQ(toasts.shown[0].toast.description,
              "Couldn't read the balance of Ethereum One and Cardano; the last known balance is shown. "
              "Couldn't load the latest prices; the last known prices are shown.");
    EXPECT_TRUE(toasts.shown[0].toast.showErrorIcon);
    EXPECT_EQ(balanceOf(first, 1), 2.0) << "the unread balance keeps its last value";

    // Everything read: nothing shown.
    toasts.shown.clear();
    answerAllPrices(100);
    // Leaves bitcoin, ethereum and solana, dropping both the unreadable Cardano account and the
    // second Ethereum one, so that a refresh without failures is possible.
    first->setAccounts(accounts.mid(0, 3));
    setBalanceScript([](const std::string &, const std::string &) { return "100000000"; });
    await(updateAllBalances(&state));
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Locked: only the prices can fail.
    state.setIsUnlocked(false);
    // The round before loaded prices, which ended the first price failure. That is why this
    // failure counts as new and is shown again.
    answerPrices(Json{{"error", "rate limited"}}, 429);
    await(updateAllBalances(&state));
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown[0].toast.description, "Couldn't load the latest prices; the last known prices are shown.");
}

TEST_F(BalancesTest, ALastingFailureIsShownOnceUntilItHasSucceededAgain)
{
    pelko::RecordingToastService toasts;
    pelko::ToastService::install(&toasts);
    const auto uninstall = qScopeGuard([] { pelko::ToastService::install(nullptr); });
    state.setIsUnlocked(true);
    first->setAccounts(first->accounts().mid(0, 3)); // Cardano, which can never be read, left out
    // The script holds this by reference, so flipping it between refreshes changes the node's
    // answer without installing a new script. It is changed only while no refresh is running.
    bool ethDown = true;
    setBalanceScript([&ethDown](const std::string &name, const std::string &) -> std::string {
        if (name == "ethereum" && ethDown)
            throw chainlib::ChainError("node is down");
        return "100000000";
    });
    answerPrices(Json{{"error", "rate limited"}}, 429);
    // Collects the texts without emptying the recorder, so each stage below clears it before it
    // starts.
    const auto descriptions = [&toasts] {
        QStringList out;
        for (const auto &shown : toasts.shown)
            out << shown.toast.description;
        return out;
    };

    // A failure is shown when it begins, and not at each page visit's refresh while it lasts.
    for (int visit = 0; visit < 3; ++visit)
        await(updateAllBalances(&state));
    // The one-account refresh shares the record of shown failures with the full one, so Ethereum's
    // failure stays silent here too. The callback is left empty.
    await(updateBalance(&state, {}, *eth));
    EXPECT_EQ(descriptions(), QStringList{"Couldn't read the balance of Ethereum; the last known balance is shown. "
                                          "Couldn't load the latest prices; the last known prices are shown."});

    // The prices come back; Ethereum still fails and stays shown; a later price failure is news.
    toasts.shown.clear();
    answerAllPrices(100);
    // Success is noted separately for prices and for each chain: this round ends the price failure
    // but leaves Ethereum's open, so nothing is shown.
    await(updateAllBalances(&state));
    EXPECT_TRUE(toasts.shown.isEmpty());
    answerPrices(Json{{"error", "rate limited"}}, 429);
    await(updateAllBalances(&state));
    EXPECT_EQ(descriptions(), QStringList{"Couldn't load the latest prices; the last known prices are shown."});

    // Ethereum answers once: its next failure is shown again, alone.
    toasts.shown.clear();
    ethDown = false;
    // One good read of the single account is enough to end Ethereum's failure. The prices have
    // been failing since the last toast, so the next one names Ethereum alone.
    await(updateBalance(&state, {}, *eth));
    ethDown = true;
    await(updateAllBalances(&state));
    EXPECT_EQ(descriptions(), QStringList{"Couldn't read the balance of Ethereum; the last known balance is shown."});

    // The building dialog's price reload shares the episode: its failure is not shown twice.
    toasts.shown.clear();
    answerAllPrices(100);
    await(updateAllBalances(&state));
    answerPrices(Json{{"error", "rate limited"}}, 429);
    // Returns true because the prices had just loaded, and in doing so records the failure as
    // shown. The refresh after it meets the same failure and stays quiet.
    EXPECT_TRUE(pricesFailureBegins(&state, true));
    await(updateAllBalances(&state));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(BalancesTest, NoLastKnownBalanceIsClaimedForAnAccountNeverRead)
{
    pelko::RecordingToastService toasts;
    pelko::ToastService::install(&toasts);
    const auto uninstall = qScopeGuard([] { pelko::ToastService::install(nullptr); });
    answerAllPrices(100);
    state.setIsUnlocked(true);
    // Ethereum holds a stored balance; Solana is a new account (0, never read).
    first->setAccounts(first->accounts().mid(0, 3));
    // Replaces the fixture's balance with a zero that no node ever gave, the state of a newly
    // added account.
    first->accounts()[2]->setBalance(0.0);
    bool down = true;
    setBalanceScript([&down](const std::string &name, const std::string &) -> std::string {
        // Bitcoin answers in both phases, so the toasts speak of Ethereum and Solana only.
        if (down && name != "bitcoin")
            throw chainlib::ChainError("node is down");
        return "0";
    });
    // Returns the texts and empties the recorder, so each call gives just what was shown since the
    // one before.
    const auto shown = [&toasts] {
        QStringList out;
        for (const auto &t : toasts.shown)
            out << t.toast.description;
        toasts.shown.clear();
        return out;
    };

    await(updateAllBalances(&state));
    // The failures split into two sentences, as the promise of a last known balance would be
    // untrue for Solana.
    EXPECT_EQ(shown(), QStringList{"Couldn't read the balance of Ethereum; the last known balance is shown. "
                                   "Couldn't read the balance of Solana; 0 is shown until it can be read."});

    // Solana reads 0 once: from then on that 0 is its last known balance.
    down = false;
    // Solana's figure is 0 before and after this round. What changes is that the zero has now been
    // read, and the good round also ends both open failures.
    await(updateAllBalances(&state));
    EXPECT_EQ(shown(), QStringList{});
    down = true;
    await(updateBalance(&state, {}, *sol));
    EXPECT_EQ(shown(), QStringList{"Couldn't read the balance of Solana; the last known balance is shown."});
    // With a known balance for both chains the two sentences merge into one that names both.
    EXPECT_EQ(refreshFailureText(state, {Chains::Ethereum, Chains::Solana}, false),
              "Couldn't read the balance of Ethereum and Solana; the last known balance is shown.");
    EXPECT_FALSE(hasLastKnownBalance(state, Chains::Cardano)) << "no account on that chain";
}

TEST_F(BalancesTest, NoLastKnownPricesAreClaimedWhenNoneWereEverLoaded)
{
    // Clears the rate of every supported chain, since a single remaining one selects the other
    // wording, as the Ethereum rate set below shows.
    for (const auto &c : state.supportedChains())
        c->setFiatRate(std::nullopt);
    EXPECT_EQ(refreshFailureText(state, {}, true), "Couldn't load the prices.");
    eth->setFiatRate(3000);
    EXPECT_EQ(refreshFailureText(state, {}, true), "Couldn't load the latest prices; the last known prices are shown.");
    EXPECT_EQ(refreshFailureText(state, {}, false), "");
}

TEST_F(BalancesTest, AWalletSwitchedMidRefreshGetsNothingOfIt)
{
    answerAllPrices(100);
    setBalanceScript([](const std::string &, const std::string &) {
        // Sleeps on the worker, leaving the test's thread free to switch wallets before any answer
        // arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return "500000000";
    });
    state.setIsUnlocked(true);
    auto refresh = updateAllBalances(&state);
    // The switch must wait until a node has been asked. Made earlier, it could come before the
    // refresh had settled on its wallet, and the test would prove nothing.
    ASSERT_TRUE(waitUntil([] { return chainScript().balanceCalls > 0; }));
    // The user switches wallets while the nodes are still answering.
    state.setCurrentWallet(second);
    state.setCurrentWalletIndex(1);
    // Set to zero so that a total written late for the first wallet would be noticed.
    state.setFiatTotal(0);
    await(std::move(refresh));

    EXPECT_EQ(balanceOf(second, 0), 10.0);
    EXPECT_EQ(state.fiatTotal(), 0.0);
    // The wallet the refresh started for has its answers, and the list is saved once.
    EXPECT_EQ(balanceOf(first, 0), 5.0);
    // The late answers still belong to the first wallet, 500000000 being 5 bitcoin, and are saved
    // once although another wallet is now current.
    EXPECT_EQ(walletWrites(), 1);
    EXPECT_FALSE(state.isUpdatingBalances());
}

TEST_F(BalancesTest, OnlyTheLatestOfOverlappingRefreshesApplies)
{
    // Counts bitcoin requests only. It is atomic because the script increments it on a worker
    // while the test polls it.
    std::atomic<int> calls = 0;
    setBalanceScript([&calls](const std::string &name, const std::string &) -> std::string {
        if (name != "bitcoin")
            return "0";
        if (calls++ == 0) { // the first refresh's answer comes late, with an old figure
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return "100000000";
        }
        return "200000000";
    });
    state.setIsUpdatingBalances(true);
    auto older = updateBalances(&state);
    // Makes sure the first, slow answer goes to the older refresh. If the newer one asked first,
    // the two would swap roles.
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    auto newer = updateBalances(&state);
    await(std::move(newer));
    EXPECT_EQ(balanceOf(first, 0), 2.0);
    EXPECT_FALSE(state.isUpdatingBalances());
    state.setIsUpdatingBalances(true); // a third refresh starts
    // Taking the next serial number stands in for the third refresh without running one, so the
    // flag raised above now belongs to it.
    RefreshSerial::next(&state, "pelkoBalanceRefresh");
    await(std::move(older));
    // The older refresh's 100000000 would have set 1.0. It is dropped, and the single write
    // counted below is the newer refresh's.
    EXPECT_EQ(balanceOf(first, 0), 2.0);
    EXPECT_TRUE(state.isUpdatingBalances()); // not the superseded refresh's to clear
    EXPECT_EQ(walletWrites(), 1);
}

TEST_F(BalancesTest, ARefreshDuringAWalletAdditionKeepsTheNewWallet)
{
    await(setWallets(&state, state.wallets()));
    // Records for wallets 0 and 1 exist beforehand, so the added wallet's record must land at
    // index 2, where it is checked after the restart.
    await(setPassword(&state, QStringLiteral("p1"), 0), 20000);
    await(setPassword(&state, QStringLiteral("p2"), 1), 20000);
    setBalanceScript([](const std::string &name, const std::string &) { return name == "bitcoin" ? "29000000" : "0"; });
    // Every list write takes 300 ms; the refresh runs while the addition's write is on its way.
    bool listWriteStarted = false;
    // Installed after the preparations, so they run undelayed. Besides slowing the list it notes
    // that a list write has begun, which is the moment the refresh has to overlap.
    store.delay = [&](const QString &key, const QString &) {
        listWriteStarted = listWriteStarted || key == QLatin1String("wallet");
        return std::chrono::milliseconds(key == QLatin1String("wallet") ? 300 : 0);
    };
    auto third = std::make_shared<WalletStruct>();
    third->setAlias(QStringLiteral("third"));
    const QString phrase = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
    auto adding = addWallet(&state, third, QStringLiteral("p3"), phrase);
    if (!waitUntil([&] { return listWriteStarted; }, 60000)) {
        // The addition is finished before the test gives up, so the coroutine does not go on using
        // the store and state while they are torn down.
        await(std::move(adding), 30000);
        FAIL() << "the addition wrote no list";
    }
    // The refresh saves the whole list too. Had it saved a list taken before the addition, the
    // third wallet would vanish, and a stale list from the addition would lose the 0.29.
    await(updateBalances(&state));
    await(std::move(adding), 30000);
    await(state.flushWrites());

    // A restart finds every wallet, the refreshed balance and the new wallet's password record.
    CVAppState restarted;
    await(restarted.initializePersistedState(&store));
    const auto stored = await(pelko::getWallets(&restarted));
    QStringList aliases;
    for (const auto &w : stored)
        aliases << w->alias();
    EXPECT_EQ(aliases, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored[0]->accounts().at(0)->balance(), 0.29);
    EXPECT_TRUE(await(verifyPassword(&restarted, QStringLiteral("p3"), 2), 20000));
}

TEST_F(BalancesTest, FlagsAreClearedWhenTheSaveFails)
{
    answerAllPrices(100);
    setBalanceScript([](const std::string &name, const std::string &) { return name == "bitcoin" ? "100000000" : "0"; });
    state.setIsUnlocked(true);
    // Makes a write of the wallet list fail, the last stage at which the busy flag could be left
    // raised.
    store.failWrites[QStringLiteral("wallet")] = 1;

    // The store's error reaches the caller, but the answers were already applied in memory, so the
    // balance and total below are the new ones.
    EXPECT_THROW(await(updateAllBalances(&state)), pelko::platform::SecureStoreError);
    EXPECT_FALSE(state.isUpdatingBalances());
    EXPECT_EQ(balanceOf(first, 0), 1.0);
    // Bitcoin 1 × 100 and Cardano's kept 4 × 0.5.
    EXPECT_EQ(state.fiatTotal(), 102.0);
}

TEST_F(BalancesTest, OneAccountRefreshKeepsTheOldBalanceOnFailureAndRunsTheCallback)
{
    int callbacks = 0;
    // Counts its runs and returns a coroutine that ends at once. It must run after a failed read
    // as well as a good one, which makes two runs below.
    const AsyncCallback callback = [&callbacks] {
        ++callbacks;
        return nothing();
    };
    setBalanceScript([](const std::string &, const std::string &address) -> std::string {
        if (address == "btc-1")
            return "150000000";
        throw chainlib::ChainError("node is down");
    });
    pelko::RecordingToastService toasts;
    pelko::ToastService::install(&toasts);
    const auto uninstall = qScopeGuard([] { pelko::ToastService::install(nullptr); });
    await(updateBalance(&state, callback, *btc));
    EXPECT_EQ(balanceOf(first, 0), 1.5);
    EXPECT_TRUE(toasts.shown.isEmpty());
    await(updateBalance(&state, callback, *eth));
    EXPECT_EQ(balanceOf(first, 1), 2.0);
    EXPECT_EQ(callbacks, 2);
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown[0].toast.description,
              "Couldn't read the balance of Ethereum; the last known balance is shown.");
    EXPECT_EQ(walletWrites(), 0); // in memory only

    // No account on the chain: nothing happens, the callback does not run.
    EXPECT_THROW(await(updateBalance(&state, callback, *usdt)), HelperError);
    EXPECT_EQ(callbacks, 2);
}

// After the wallet's own send: the sending account and the account of its fee token are read
// again, no other, and the total follows with one notification.
TEST_F(BalancesTest, AfterASendTheSendingAndFeeAccountsAreReadAndTheTotalFollows)
{
    auto accounts = first->accounts();
    accounts << account(Chains::USDT, "usdt-1", 50.0);
    first->setAccounts(accounts);
    // The accounts are asked from worker threads, so the list of addresses needs the lock. After
    // await returns no request is left and the test reads it without one.
    std::mutex mutex;
    QStringList asked;
    setBalanceScript([&](const std::string &, const std::string &address) -> std::string {
        {
            std::lock_guard lock(mutex);
            asked << QString::fromStdString(address);
        }
        // 40000000 with USDT's 6 decimals is 40, ethereum's 15 followed by 17 zeros is 1.5 with 18
        // decimals, and bitcoin's 90000000 is 0.9.
        if (address == "usdt-1")
            return "40000000";
        if (address == "eth-1")
            return "1500000000000000000";
        return "90000000";
    });
    struct Case
    {
        ChainDataStructPtr sent;
        QStringList asked;
        // The first case gives 2 × 49.5 = 99. The second runs on the balances the first left
        // behind, so 1.5 and 40 stay in it and only bitcoin moves, to 2 × 49.4 = 98.8. The order
        // of the cases matters.
        double total; // every rate is 2
    } cases[] = {
        {usdt, {"usdt-1", "eth-1"}, 2 * (1.0 + 1.5 + 3.0 + 4.0 + 40.0)},
        {btc, {"btc-1"}, 2 * (0.9 + 1.5 + 3.0 + 4.0 + 40.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(*c.sent->id()).toStdString());
        asked.clear();
        QSignalSpy changed(&state, &CVAppState::changed);
        await(updateBalancesAfterSend(&state, *c.sent));
        // Order counts: the sending account comes first, then the Ethereum account that pays the
        // token's fee. Bitcoin pays its own fee, so it is asked once.
        EXPECT_EQ(asked, c.asked);
        EXPECT_DOUBLE_EQ(state.fiatTotal(), c.total);
        EXPECT_EQ(changed.count(), 1);
    }
    EXPECT_EQ(balanceOf(first, 4), 40.0);
    EXPECT_EQ(balanceOf(first, 1), 1.5);
    EXPECT_EQ(balanceOf(first, 0), 0.9);
}

} // namespace

// One unlock reads each balance once: the full refresh that follows it reloads the prices (a failed
// price request included) and takes the unlock's answers, while that read runs or just after it.
TEST_F(BalancesTest, TheRefreshAfterAnUnlockTakesTheUnlocksReadInsteadOfReadingAgain)
{
    // Manual time stands still unless advanced, so the unlock's answers cannot go stale however
    // slowly the test runs.
    CorvaneClock::useManualTime(true);
    const auto realTime = qScopeGuard([] { CorvaneClock::useManualTime(false); });
    const int accounts = 3; // Cardano has no chain class here: its read fails before any request
    const struct
    {
        const char *name;
        bool pricesFail;
        bool readRunning; // the sheet closed at its deadline, the nodes still answering
    } cases[] = {
        {"prices load", false, false},
        {"prices fail", true, false},
        {"the read still runs", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pricesFail)
            answerPrices(Json{{"error", "rate limited"}}, 429);
        else
            answerAllPrices(200);
        // While false, it keeps the nodes' answers back in the script's loop, so the case can
        // start the refresh with the unlock's read still open.
        std::atomic<bool> release = !c.readRunning;
        setBalanceScript([&release](const std::string &name, const std::string &) -> std::string {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return name == "bitcoin" ? "300000000" : "0";
        });
        chainScript().balanceCalls = 0;
        state.setIsUnlocked(false);
        auto unlockRead = updateBalancesForUnlock(&state);
        if (!c.readRunning)
            await(std::move(unlockRead));
        state.setIsUnlocked(true);

        auto refresh = updateAllBalances(&state);
        if (c.readRunning) {
            // Seeing the flag raised proves the refresh has begun before the answers are let go,
            // so it has to join the running read.
            ASSERT_TRUE(waitUntil([&] { return state.isUpdatingBalances(); }));
            release = true;
            await(std::move(unlockRead));
        }
        await(std::move(refresh));

        EXPECT_EQ(chainScript().balanceCalls, accounts) << "each balance read once";
        EXPECT_EQ(balanceOf(first, 0), 3.0);
        EXPECT_EQ(btc->fiatRate(), c.pricesFail ? 2.0 : 200.0);
        // With new prices 3 × 200 plus Cardano's 4 × 0.5 makes 602; with the old rates (3 + 4) × 2
        // makes 14.
        EXPECT_EQ(state.fiatTotal(), c.pricesFail ? 14.0 : 602.0);
        EXPECT_FALSE(state.isUpdatingBalances());

        // The next refresh asks the nodes again.
        await(updateAllBalances(&state));
        // The unlock's answers serve a single refresh: the clock has not moved, yet the next one
        // makes three requests of its own, six in all.
        EXPECT_EQ(chainScript().balanceCalls, 2 * accounts);
        // Puts the rates back for the next case, as the one with failing prices expects the old
        // 2.0 in its total.
        for (const auto &chain : state.supportedChains())
            chain->setFiatRate(2.0);
    }
}

// Answers of an unlock are not taken by a refresh of another wallet, nor long after they came.
TEST_F(BalancesTest, AnUnlocksReadIsNotTakenLateOrForAnotherWallet)
{
    CorvaneClock::useManualTime(true);
    const auto realTime = qScopeGuard([] { CorvaneClock::useManualTime(false); });
    answerAllPrices(100);
    setBalanceScript([](const std::string &, const std::string &) { return "0"; });
    for (const bool late : {true, false}) {
        SCOPED_TRACE(late ? "late" : "another wallet");
        // Both rounds begin on the first wallet, so the unlock's read is made for that one.
        state.setCurrentWallet(first);
        state.setCurrentWalletIndex(0);
        state.setIsUnlocked(false);
        await(updateBalancesForUnlock(&state));
        state.setIsUnlocked(true);
        if (late) {
            // One millisecond beyond the period in which the answers may be taken.
            CorvaneClock::instance()->advance(int(kUnlockReadFreshMs) + 1);
        } else {
            state.setCurrentWallet(second);
            state.setCurrentWalletIndex(1);
        }
        // Zeroed after the unlock's read, so the count is the refresh's own: three readable
        // accounts in the first wallet, one in the second.
        chainScript().balanceCalls = 0;
        await(updateAllBalances(&state));
        EXPECT_EQ(chainScript().balanceCalls, late ? 3 : 1) << "the wallet's accounts, read again";
    }
}
