// Transaction history: the requests overlap, the results apply one at a time, the callbacks come
// in their number and order, amounts and fees convert exactly, and a failure keeps what is stored.

#include "market_fixture.h"

#include "corvane/custom_functions/helper_error.h"
#include "custom_code/actions/get_transactions.h"
#include "managers/toast_service.h"

#include <QCoro/QCoroTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <thread>

using namespace pelko::services;
using namespace pelko::test;

namespace {

chainlib::TxDetails tx(const std::string &hash, std::optional<long long> amount, std::optional<long long> fee = 0,
                       std::string to = "them", std::string from = "me")
{
    chainlib::TxDetails t;
    t.hash = hash;
    if (amount)
        t.amount = chainlib::BigInt(*amount);
    if (fee)
        t.fee = chainlib::BigInt(*fee);
    t.toAddress = std::move(to);
    t.fromAddress = std::move(from);
    t.date = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000000LL));
    return t;
}

// A screen's callback that takes a while, to show whether two applied results ever overlap.
struct CallbackProbe
{
    CVAppState *state = nullptr;
    int calls = 0;
    int inside = 0;
    int mostInside = 0;
    QList<bool> loadingSeen;

    QCoro::Task<> step()
    {
        ++calls;
        loadingSeen << state->isLoadingTransactions();
        mostInside = std::max(mostInside, ++inside);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(15);
        co_await qCoro(timer).waitForTimeout();
        --inside;
    }
    AsyncCallback callback()
    {
        return [this] { return step(); };
    }
};

class HistoryTest : public MarketFixture
{
protected:
    void SetUp() override
    {
        MarketFixture::SetUp();
        probe.state = &state;
        auto accounts = first->accounts();
        accounts << account(Chains::USDT, "usdt-1", 0);
        first->setAccounts(accounts);
        // Solana has a stored history that a failed request must not lose.
        auto stored = std::make_shared<TransactionStruct>();
        stored->setId(QStringLiteral("kept")).setAmount(1.0);
        first->accounts().at(2)->setTransactions(QList<TransactionStructPtr>{stored});
    }
    const QList<TransactionStructPtr> &historyOf(int i) const { return first->accounts().at(i)->transactions(); }

    CallbackProbe probe;
};

TEST_F(HistoryTest, AllAccountsApplyOneAtATimeWithACallbackEachAndALastOne)
{
    setHistoryScript([](const std::string &name, const std::string &) -> std::vector<chainlib::TxDetails> {
        // Answers arrive in another order than the accounts'.
        std::this_thread::sleep_for(std::chrono::milliseconds(name == "bitcoin" ? 60 : name == "usdt" ? 30 : 0));
        if (name == "solana")
            throw chainlib::ChainError("history service down");
        if (name == "bitcoin")
            return {tx("b1", -29000000, 1000), tx("b0", 0, 500), tx("b2", 100000000, std::nullopt)};
        if (name == "usdt")
            // A token pays its fee in ether: 21000 gwei is 0.000021 ETH, not 21000000 USDT.
            return {tx("u1", 2500000, 21000000000000LL)};
        return {tx("e1", 1000000000000000000LL, 21000000000000LL)};
    });

    await(getAllTransactions(&state, probe.callback()));

    // Five accounts (Cardano cannot be built): five callbacks while loading, then one after.
    EXPECT_EQ(probe.calls, 6);
    EXPECT_EQ(probe.mostInside, 1);
    EXPECT_EQ(probe.loadingSeen, (QList<bool>{true, true, true, true, true, false}));
    EXPECT_FALSE(state.isLoadingTransactions());

    // Bitcoin: the zero-amount entry is dropped, signs kept, fees in satoshi.
    ASSERT_EQ(historyOf(0).size(), 2);
    EXPECT_EQ(historyOf(0)[0]->id(), QStringLiteral("b1"));
    EXPECT_EQ(historyOf(0)[0]->amount(), -0.29);
    EXPECT_EQ(historyOf(0)[0]->fee(), 0.00001);
    EXPECT_EQ(historyOf(0)[0]->to(), QStringList{QStringLiteral("them")});
    EXPECT_EQ(historyOf(0)[0]->from(), QStringList{QStringLiteral("me")});
    EXPECT_EQ(historyOf(0)[0]->chain(), Chains::Bitcoin);
    EXPECT_EQ(historyOf(0)[0]->date()->toMSecsSinceEpoch(), 1700000000000LL);
    EXPECT_EQ(historyOf(0)[1]->amount(), 1.0);
    EXPECT_EQ(historyOf(0)[1]->fee(), 0.0);
    EXPECT_EQ(historyOf(1)[0]->amount(), 1.0);
    EXPECT_EQ(historyOf(1)[0]->fee(), 0.000021);
    ASSERT_EQ(historyOf(4).size(), 1);
    EXPECT_EQ(historyOf(4)[0]->amount(), 2.5);
    EXPECT_EQ(historyOf(4)[0]->fee(), 0.000021);
    EXPECT_EQ(historyOf(4)[0]->chain(), Chains::USDT);

    // The failed request kept the stored list; the others were saved.
    ASSERT_EQ(historyOf(2).size(), 1);
    EXPECT_EQ(historyOf(2)[0]->id(), QStringLiteral("kept"));
    EXPECT_TRUE(logged("transactions history service down"));
    EXPECT_TRUE(store.entries.value(QStringLiteral("wallet")).contains(QStringLiteral("u1")));
    EXPECT_EQ(walletWrites(), 3);
    for (bool excluded : chainScript().excludeZeroSeen)
        EXPECT_TRUE(excluded);
}

TEST_F(HistoryTest, UnreadHistoriesAreAnsweredAndShownOncePerEpisode)
{
    pelko::RecordingToastService toasts;
    pelko::ToastService::install(&toasts);
    const auto uninstall = qScopeGuard([] { pelko::ToastService::install(nullptr); });
    bool solanaDown = true;
    setHistoryScript([&solanaDown](const std::string &name, const std::string &) -> std::vector<chainlib::TxDetails> {
        if (name == "solana" && solanaDown)
            throw chainlib::ChainError("history service down");
        if (name == "bitcoin")
            throw chainlib::ChainError("indexer down");
        return {};
    });
    const auto descriptions = [&toasts] {
        QStringList out;
        for (const auto &shown : toasts.shown)
            out << shown.toast.description;
        return out;
    };

    // Solana keeps its stored list; Bitcoin has none; Cardano cannot be built at all.
    QList<Chains> unread = await(getAllTransactions(&state, probe.callback()));
    std::sort(unread.begin(), unread.end());
    EXPECT_EQ(unread, (QList<Chains>{Chains::Solana, Chains::Bitcoin, Chains::Cardano}));
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown[0].toast.title, "Refresh incomplete");
    EXPECT_TRUE(toasts.shown[0].toast.showErrorIcon);
    // "Stored" only for the chain that has a stored list.
    EXPECT_EQ(toasts.shown[0].toast.description,
              "Couldn't read the transaction history of Solana; the stored transactions are shown. "
              "Couldn't read the transaction history of Bitcoin and Cardano.");
    ASSERT_EQ(historyOf(2).size(), 1);
    // What a screen showing the stored lists (a contact's movements) asks.
    using pelko::services::AccountReads;
    EXPECT_TRUE(AccountReads::lastFailed(&state, AccountReads::Kind::History, Chains::Solana, "sol-1"));
    EXPECT_FALSE(AccountReads::lastFailed(&state, AccountReads::Kind::History, Chains::Ethereum, "eth-1"));

    // The same failures at the next visit: answered again, not shown again.
    toasts.shown.clear();
    EXPECT_EQ(await(getAllTransactions(&state, probe.callback())).size(), 3);
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Solana reads once, then fails again: a new episode, shown alone.
    solanaDown = false;
    EXPECT_FALSE(await(getAllTransactions(&state, probe.callback())).contains(Chains::Solana));
    EXPECT_FALSE(AccountReads::lastFailed(&state, AccountReads::Kind::History, Chains::Solana, "sol-1"));
    solanaDown = true;
    EXPECT_TRUE(await(getAllTransactions(&state, probe.callback())).contains(Chains::Solana));
    EXPECT_EQ(descriptions(), QStringList{"Couldn't read the transaction history of Solana."})
        << "the read emptied Solana's list, so nothing stored is claimed";
}

TEST_F(HistoryTest, OneAccountKeepsZeroAmountsAndAFailureKeepsTheStoredList)
{
    setHistoryScript([](const std::string &name, const std::string &) -> std::vector<chainlib::TxDetails> {
        if (name == "solana")
            throw chainlib::ChainError("history service down");
        return {tx("b0", 0, 500), tx("b1", -1, 1)};
    });
    await(getTransactionsFromChain(&state, probe.callback(), Chains::Bitcoin));
    ASSERT_EQ(historyOf(0).size(), 2);
    EXPECT_EQ(historyOf(0)[0]->amount(), 0.0);
    EXPECT_EQ(historyOf(0)[1]->amount(), -0.00000001);
    EXPECT_EQ(chainScript().excludeZeroSeen, std::vector<bool>{false});
    EXPECT_EQ(walletWrites(), 1);

    EXPECT_ANY_THROW(await(getTransactionsFromChain(&state, probe.callback(), Chains::Solana)))
        << "the caller hears of the failure";
    ASSERT_EQ(historyOf(2).size(), 1);
    EXPECT_EQ(historyOf(2)[0]->id(), QStringLiteral("kept"));
    EXPECT_TRUE(logged("transactions single history service down"));
    EXPECT_EQ(walletWrites(), 1);

    // No account on the chain: nothing changes, the callback still runs, then the failure.
    EXPECT_THROW(await(getTransactionsFromChain(&state, probe.callback(), Chains::Litecoin)), HelperError);
    EXPECT_EQ(probe.calls, 3);
}

TEST_F(HistoryTest, ResultsGoToTheWalletTheRequestStartedFor)
{
    setHistoryScript([](const std::string &, const std::string &address) -> std::vector<chainlib::TxDetails> {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return {tx(address, 5)};
    });
    auto refresh = getAllTransactions(&state, probe.callback());
    state.setCurrentWallet(second);
    state.setCurrentWalletIndex(1);
    await(std::move(refresh));
    EXPECT_TRUE(second->accounts().at(0)->transactions().isEmpty());
    ASSERT_EQ(historyOf(0).size(), 1);
    EXPECT_EQ(historyOf(0)[0]->id(), QStringLiteral("btc-1"));
    EXPECT_FALSE(state.isLoadingTransactions());
}

TEST_F(HistoryTest, EntriesThatDoNotConvertAreLeftOutAndOddDatesAreUnknown)
{
    auto far = tx("far", 1);
    // The year 2250: past what is shown, yet within the clock's range (it ends in 2262).
    far.date = std::chrono::system_clock::time_point(std::chrono::milliseconds(8835955200000LL));
    auto longAddress = tx("long", 1, 0, std::string(600, 'a'));
    auto noAddresses = tx("bare", 1);
    noAddresses.toAddress.reset();
    noAddresses.fromAddress.reset();
    auto huge = tx("huge", 1);
    huge.amount = chainlib::BigInt("1" + std::string(400, '0'));
    const auto out = convertTransactions({far, longAddress, noAddresses, huge}, *btc, state.supportedChains(), "t");
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0]->id(), QStringLiteral("far"));
    EXPECT_FALSE(out[0]->date().has_value());
    EXPECT_EQ(out[1]->id(), QStringLiteral("bare"));
    EXPECT_TRUE(out[1]->to().isEmpty());
}

} // namespace
