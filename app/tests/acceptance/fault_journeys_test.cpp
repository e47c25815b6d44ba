// The same world with something failing on the way: the backend gone during a synchronisation and
// during the deletion of the cloud copy, a node failing in a refresh, a wallet switch while a
// refresh waits, a store refusing a write, a node answering hostile data, a node failing the send;
// and a swap whose quote was asked while locked, unlocked from the desktop page's connect element.
// Each must end with a clear message, nothing lost, overwritten or paid to another address, and no
// busy flag or temporary secret left behind.

#include "acceptance_fixture.h"

#include "corvane/custom_functions/lookups.h"

#include <doubles/http_double.h>
#include <uniswap_world.h>

#include <atomic>

namespace acceptance {
namespace {

using chainlib::test::HttpDouble;
using Status = pelko::services::CloudSyncResult::Status;

// anvil's funded dev account (10000 ether on every node) and a second, empty wallet.
const QString kDevPhrase = QString::fromStdString(chainlib::test::kPhrase);
const QString kOtherPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

class FaultJourney : public AcceptanceTest
{
protected:
    void SetUp() override
    {
        AcceptanceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startWorld());
        secrets << kDevPhrase << kOtherPhrase << QString::fromStdString(chainlib::test::kWalletKey);
    }

    // The profile with `wallets` stored, the application restarted over it and the first unlocked.
    void openWith(pelko::platform::SecureStore *store, const QList<QPair<QString, QString>> &wallets)
    {
        ASSERT_NO_FATAL_FAILURE(openStored(store, wallets, kDesktop));
        ASSERT_NO_FATAL_FAILURE(unlock());
    }
    bool refreshed()
    {
        return settleUntil([&] { return !state->isUpdatingBalances(); });
    }
    void pointEthereumAt(const QString &url)
    {
        deployment.set(QStringLiteral("ethereumRpcUrl"), url);
        configureChains(deployment);
    }
    QString ethAddress() { return account(Chains::Ethereum)->address(); }

    pelko::platform::MemorySecureStore store;
};

TEST_F(FaultJourney, BackendDownDuringTheUnlocksSyncOverwritesNothingAndStillOpens)
{
    ASSERT_NO_FATAL_FAILURE(openWith(&store, {{QStringLiteral("Main"), kDevPhrase}}));
    // The cloud copy holds EUR; the device then changes to JPY without synchronising.
    setFiat(Fiats::EUR);
    // Synchronisation switched on, as the cloud-copy question's "Yes" does.
    ASSERT_EQ(run(pelko::services::syncWalletConfigs(state, kDevPhrase, true, false, false, true)).status, Status::Synced);
    const QString walletId = pelko::services::hashAddressAsWalletId(account(Chains::Bitcoin)->address());
    const std::string cloud = backend->cloudCopy(walletId);
    ASSERT_FALSE(cloud.empty());
    setFiat(Fiats::JPY);
    state->currentWallet()->setCloudSynchronized(true);
    run(state->saveWallets());
    pelko::clearAndLock(state);

    backend->stop();
    const int toastsBefore = toasts.size();
    ASSERT_NO_FATAL_FAILURE(unlock());
    EXPECT_TRUE(state->isUnlocked()) << "opening a wallet does not depend on the network";
    EXPECT_GT(toasts.size(), toastsBefore) << "the failed synchronisation is shown\n" << recentLog();
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(stored().at(0)->settings()->defaultFiat(), Fiats::JPY) << "the stored wallet is kept as it was";
    EXPECT_EQ(backend->cloudCopy(walletId), cloud) << "the cloud copy is untouched";
    EXPECT_TRUE(refreshed());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
}

TEST_F(FaultJourney, ANodeFailingInARefreshKeepsItsBalanceUpdatesTheOthersAndLeavesNoFlag)
{
    ASSERT_NO_FATAL_FAILURE(openWith(&store, {{QStringLiteral("Main"), kDevPhrase}}));
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() == 10000.0; }));
    ASSERT_TRUE(refreshed());

    bsc->node.rpc("anvil_setBalance", {account(Chains::Binance)->address().toStdString(), "0x4563918244F40000"});
    eth.reset(); // the Ethereum node and its proxy are gone
    tap(QStringLiteral("homeRefresh"));
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Binance)->balance() == 5.0; })) << "the others still update";
    ASSERT_TRUE(refreshed()) << "no refresh flag left set";
    EXPECT_EQ(account(Chains::Ethereum)->balance(), 10000.0) << "the last known balance, never 0";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Refresh incomplete: Couldn't read the balance of Ethereum; the last known balance is shown.")))
        << "the failure is named\n" << recentLog();
    EXPECT_EQ(storedBalance(Chains::Ethereum), 10000.0) << "the stored balance too";

    // The refresh can run again at once.
    bsc->node.rpc("anvil_setBalance", {account(Chains::Binance)->address().toStdString(), "0x1BC16D674EC80000"});
    tap(QStringLiteral("homeRefresh"));
    EXPECT_TRUE(settleUntil([&] { return account(Chains::Binance)->balance() == 2.0; }));
    EXPECT_TRUE(refreshed());
}

TEST_F(FaultJourney, AWalletSwitchWhileARefreshWaitsKeepsEachWalletsOwnBalances)
{
    ASSERT_NO_FATAL_FAILURE(openWith(&store, {{QStringLiteral("Funded"), kDevPhrase}, {QStringLiteral("Empty"), kOtherPhrase}}));
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() == 10000.0; }));
    ASSERT_TRUE(refreshed());
    const QString fundedAddress = ethAddress();

    // The next balance read of the funded wallet waits at the node until the switch is done.
    std::atomic<bool> held{false}, release{false};
    eth->proxy.beforeForward([&](const chainlib::Json &request) {
        if (request.value("method", "") != "eth_getBalance" || held.exchange(true))
            return;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    eth->node.rpc("anvil_setBalance", {fundedAddress.toStdString(), "0x3635C9ADC5DEA00000"}); // 1000 ether
    tap(QStringLiteral("homeRefresh"));
    ASSERT_TRUE(ui().waitUntil([&] { return held.load(); }));

    openWalletList();
    tap(QStringLiteral("walletRow_1"));
    ASSERT_TRUE(settleUntil([&] { return current() == QStringLiteral("Empty"); }));
    ASSERT_TRUE(home());
    release = true;
    ASSERT_NO_FATAL_FAILURE(unlock());
    ASSERT_TRUE(refreshed());
    ui().advance(1000);

    EXPECT_NE(ethAddress(), fundedAddress);
    EXPECT_EQ(account(Chains::Ethereum)->balance(), 0.0) << "the funded wallet's answer did not land on this wallet";
    const auto wallets = stored();
    ASSERT_EQ(wallets.size(), 2);
    for (const auto &a : wallets.at(1)->accounts()) {
        EXPECT_EQ(a->balance(), 0.0) << enumName(*a->chain()).toStdString();
    }
    for (const auto &a : wallets.at(0)->accounts())
        if (a->chain() == Chains::Ethereum) {
            EXPECT_TRUE(a->balance() == 10000.0 || a->balance() == 1000.0) << "the funded wallet keeps its own: " << a->balance();
        }
    eth->proxy.beforeForward({});
}

TEST_F(FaultJourney, AStoreRefusingTheListWriteLosesNoWalletAndTheRetryAddsIt)
{
    auto &failing = newStore<FailingStore>();
    ASSERT_NO_FATAL_FAILURE(openWith(&failing, {{QStringLiteral("Main"), kDevPhrase}}));
    QFile file(QStringLiteral(PELKO_KEYSTORE_FIXTURES_DIR "/scrypt.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray keystore = file.readAll();
    const QString keystorePassword = QStringLiteral("Keystore#1");
    secrets << keystorePassword;
    // The unlock's refresh has stored its balances: the next list write is the import's.
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() == 10000.0; }));
    ASSERT_TRUE(refreshed());
    ASSERT_TRUE(settleUntil([&] { return storedBalance(Chains::Ethereum) == 10000.0; }));
    ui().advance(1000);

    failing.failWrites[CVAppState::walletListKey] = 1;
    failing.onlyValuesWith = QStringLiteral("Second"); // the import's list, not a refresh's
    openWalletList();
    tap(QStringLiteral("keystoreRow"));
    ASSERT_NO_FATAL_FAILURE(fillKeystoreForm(keystore, QStringLiteral("Second"), keystorePassword));
    ASSERT_TRUE(settleUntil([&] { return failing.failWrites.value(CVAppState::walletListKey) == 0; }));
    // The building dialog closes with the error in a message.
    ASSERT_TRUE(ui().settleFor(QStringLiteral("okButton"))) << "the failure is shown\n" << recentLog();
    EXPECT_EQ(text(QStringLiteral("dialogTitle")), QStringLiteral("Error"));
    EXPECT_FALSE(text(QStringLiteral("dialogMessage")).isEmpty());
    EXPECT_EQ(state->wallets().size(), 1) << "the list in memory is rolled back";
    EXPECT_EQ(current(), QStringLiteral("Main"));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0)->alias(), QStringLiteral("Main"));

    // The message closed, the form is still there: the same Validate now works.
    tap(QStringLiteral("okButton"));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("okButton")));
    ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("keystoreValidateButton")); }));
    tap(QStringLiteral("keystoreValidateButton"));
    ASSERT_TRUE(settleUntil([&] { return current() == QStringLiteral("Second"); })) << toasts.join(" | ").toStdString();
    // The building dialog closes once the new wallet's cloud sync has ended.
    ASSERT_TRUE(home());
    const auto wallets = stored();
    ASSERT_EQ(wallets.size(), 2);
    EXPECT_EQ(wallets.at(0)->alias(), QStringLiteral("Main"));
    EXPECT_EQ(wallets.at(1)->alias(), QStringLiteral("Second"));
}

TEST_F(FaultJourney, HostileNodeAnswersGiveAClearErrorAndKeepTheBalance)
{
    ASSERT_NO_FATAL_FAILURE(openWith(&store, {{QStringLiteral("Main"), kDevPhrase}}));
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() == 10000.0; }));
    ASSERT_TRUE(refreshed());

    chainlib::Json deep = chainlib::Json::array();
    // Far past the readers' bound, yet shallow enough for the double's own recursive writer on
    // its server thread (4000 levels overflowed that stack under the address sanitizer).
    for (int i = 0; i < 1000; ++i)
        deep = chainlib::Json::array({deep});
    const struct
    {
        const char *what;
        chainlib::Json balance;
    } cases[] = {
        {"a quantity beyond 256 bits", "0x1" + std::string(80, '0')},
        {"a negative number", -5},
        {"not a number", "0xnothex"},
        {"nesting 1000 deep", deep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HttpDouble node;
        node.jsonRpc("/", {{"eth_getBalance", [&](const chainlib::Json &) { return c.balance; }},
                           {"eth_chainId", [](const chainlib::Json &) { return chainlib::Json("0x1"); }}});
        pointEthereumAt(QString::fromStdString(node.url()));
        const QString failedChain = QStringLiteral("Chains.Ethereum");
        const auto failuresSoFar = log.lines().count(failedChain);
        tap(QStringLiteral("homeRefresh"));
        ASSERT_TRUE(settleUntil([&] { return log.lines().count(failedChain) > failuresSoFar; }))
            << "the failure is logged\n" << recentLog();
        ASSERT_TRUE(refreshed());
        EXPECT_GT(node.requestCount(), 0u);
        EXPECT_EQ(account(Chains::Ethereum)->balance(), 10000.0);
        settle();
    }
    // The node failed all along: one failure episode, named to the user once.
    const QString named = QStringLiteral("Refresh incomplete: Couldn't read the balance of Ethereum; the last known balance is shown.");
    EXPECT_EQ(log.lines().count(named), 1) << recentLog();
}

TEST_F(FaultJourney, ASendTheNodeFailsLeavesNoBusyStepNoPasswordAndNoTransaction)
{
    ASSERT_NO_FATAL_FAILURE(openWith(&store, {{QStringLiteral("Main"), kDevPhrase}}));
    ASSERT_TRUE(settleUntil([&] { return account(Chains::Ethereum)->balance() == 10000.0; }));
    ASSERT_TRUE(refreshed());
    ASSERT_NO_FATAL_FAILURE(startSend(Chains::Ethereum, QStringLiteral("1"), QString::fromStdString(chainlib::test::kRecipient)));

    // The node goes away between the fee and the send.
    const auto nonceBefore = eth->node.rpc("eth_getTransactionCount", {chainlib::test::kWallet, "latest"});
    const std::string nodeUrl = eth->proxy.url();
    pointEthereumAt(QStringLiteral("http://127.0.0.1:9"));
    tap(QStringLiteral("transactionConfirm"));
    ASSERT_TRUE(settleUntil([&] { return toasts.join(" ").contains(QStringLiteral("Failure!")); }, 90000))
        << toasts.join(" | ").toStdString();
    settle();
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_TRUE(state->lastTransaction()->id().isEmpty());
    EXPECT_EQ(eth->node.rpc("eth_getTransactionCount", {chainlib::test::kWallet, "latest"}), nonceBefore) << "nothing sent";
    if (QQuickItem *confirm = ui().find(QStringLiteral("transactionConfirm"))) {
        EXPECT_FALSE(confirm->property("busy").toBool()) << "the confirmation is not left spinning";
    }
    EXPECT_FALSE(state->isUpdatingBalances());
    pointEthereumAt(QString::fromStdString(nodeUrl));
    // Closed before the application goes, as a user closes it.
    if (QQuickItem *dialog = ui().find(QStringLiteral("sendDialog")))
        CVRouter::instance()->closeFor(dialog);
    EXPECT_TRUE(ui().settleGone(QStringLiteral("sendDialog")));
}

TEST_F(FaultJourney, BackendDownDuringDeleteCloudDataShowsAnErrorAndKeepsTheSyncFlags)
{
    ASSERT_NO_FATAL_FAILURE(openWith(&store, {{QStringLiteral("Main"), kDevPhrase}}));
    // Synchronised, as the cloud-copy question's "Yes" leaves a wallet: the copy on the backend.
    ASSERT_EQ(run(pelko::services::syncWalletConfigs(state, kDevPhrase, true, false, false, true)).status, Status::Synced);
    state->currentWallet()->setCloudSynchronized(true);
    run(state->saveWallets());
    const auto flags = [](const WalletStructPtr &w) {
        return QStringLiteral("cloud %1 contacts %2 configs %3").arg(w->cloudSynchronized()).arg(w->syncContacts()).arg(w->syncConfigs());
    };
    const QString allOn = QStringLiteral("cloud 1 contacts 1 configs 1");
    ASSERT_EQ(flags(state->currentWallet()), allOn);
    ASSERT_EQ(flags(stored().at(0)), allOn);
    const QString walletId = pelko::services::hashAddressAsWalletId(account(Chains::Bitcoin)->address());
    const std::string cloud = backend->cloudCopy(walletId);
    ASSERT_FALSE(cloud.empty());

    // The settings hub, its search, its "Delete cloud data" entry.
    tap(QStringLiteral("sideMenu_SettingsDesktop"));
    retype(QStringLiteral("searchField"), QStringLiteral("Delete"));
    tap(QStringLiteral("settingsDeleteCloudData"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("deleteDataForm")));
    ASSERT_EQ(topRoute(), QStringLiteral("DeleteData"));

    backend->stop();
    tap(QStringLiteral("deleteDataButton"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("secondaryButton")));
    EXPECT_EQ(text(QStringLiteral("dialogTitle")), QStringLiteral("Delete data"));
    ASSERT_TRUE(ui().press(QStringLiteral("secondaryButton"))); // "Confirm"
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return toasts.join(" | ").contains(QStringLiteral("Error: Couldn't delete cloud data")); }))
        << toasts.join(" | ").toStdString() << "\n" << recentLog();
    ASSERT_TRUE(ui().settleGone(QStringLiteral("confirmPasswordFieldInput")));

    EXPECT_EQ(topRoute(), QStringLiteral("DeleteData")) << "the page stays for another try";
    EXPECT_TRUE(shown(QStringLiteral("deleteDataForm")));
    EXPECT_TRUE(ui().actionEnabled(QStringLiteral("deleteDataButton")));
    EXPECT_FALSE(shown(QStringLiteral("busyIndicator"))) << "nothing left spinning";
    EXPECT_EQ(flags(state->currentWallet()), allOn);
    EXPECT_EQ(flags(stored().at(0)), allOn);
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_EQ(backend->cloudCopy(walletId), cloud) << "the cloud row is still there, unchanged";
}

TEST_F(FaultJourney, ASwapUnlockedFromTheDesktopConnectElementPaysTheOwnAddress)
{
    using namespace chainlib::test::uniswap_world;
    // Uniswap V3 runs on the Arbitrum node here: its pool of ARB and USDC, with both tokens offered.
    UniswapWorld world;
    deployment.set(QStringLiteral("arbitrumRpcUrl"), QString::fromStdString(world.net.proxy.url()));
    configureChains(deployment);
    offeredChains << Chains::Arbitrum << Chains::USDC;
    ASSERT_NO_FATAL_FAILURE(openStored(&store, {{QStringLiteral("Main"), kDevPhrase}}, kDesktop));
    ASSERT_FALSE(state->isUnlocked());
    const std::string own = account(Chains::USDC)->address().toStdString();
    ASSERT_EQ(QString::fromStdString(own).toLower(), QString::fromStdString(chainlib::test::kWallet).toLower());
    const auto usdc = getSupportedChainfromId(Chains::USDC, state->supportedChains());
    ASSERT_TRUE(usdc && usdc->hasDefaultQuoteSwapAddress());
    const std::string other = usdc->defaultQuoteSwapAddress().toStdString();
    ASSERT_NE(QString::fromStdString(other).toLower(), QString::fromStdString(own).toLower());

    // Locked: the quote is asked for the default address.
    CVRouter::instance()->go(QStringLiteral("/swapDesktop?initialAsset=Arbitrum&initialToAsset=USDC"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("swapAmountField")));
    EXPECT_EQ(text(QStringLiteral("swapButton")), QStringLiteral("Unlock and swap"));
    retype(QStringLiteral("swapAmountField"), QStringLiteral("1"));
    ASSERT_TRUE(settleUntil([&] { return ui().actionEnabled(QStringLiteral("swapButton")); }, 90000))
        << toasts.join(" | ").toStdString() << "\n" << recentLog();
    EXPECT_NE(text(QStringLiteral("swapAmountOut")), QStringLiteral("0")) << "quoted while locked";

    // Unlocked through the page's own connect element; the page stays.
    tap(QStringLiteral("connectPill"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return state->isUnlocked(); })) << toasts.join(" | ").toStdString();
    ASSERT_TRUE(ui().settleGone(QStringLiteral("unlockPasswordFieldInput")));
    EXPECT_EQ(topRoute(), QStringLiteral("SwapDesktop"));
    ASSERT_TRUE(settleUntil([&] {
        return text(QStringLiteral("swapButton")) == QStringLiteral("Swap") && ui().actionEnabled(QStringLiteral("swapButton"));
    }));

    const U256 expected = world.quoterAnswer(U256(1000000000000000000ULL));
    const U256 ownBefore = balanceOf(world.net.node, kUsdc, own);
    const U256 otherBefore = balanceOf(world.net.node, kUsdc, other);
    // The unlock asked for a new quote to the own address, so the press swaps it as shown.
    tap(QStringLiteral("swapButton"));
    ASSERT_NO_FATAL_FAILURE(answerPassword(kPassword));
    ASSERT_TRUE(settleUntil([&] { return toasts.join(" | ").contains(QStringLiteral("Swap successful!: Swapped ARB to USDC")); }, 180000))
        << toasts.join(" | ").toStdString() << "\n" << recentLog();
    EXPECT_FALSE(toasts.join(" | ").contains(QStringLiteral("Quote renewed")));
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, own) - ownBefore, expected) << "the quoted output reached the own address";
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, other), otherBefore) << "nothing went to the default quote address";
    EXPECT_TRUE(home());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_TRUE(refreshed());
}

} // namespace
} // namespace acceptance
