// One swap from the phone swap page through the real password dialog, keystore, quote and swap
// services to Uniswap V3 on a local Arbitrum node (anvil behind the token proxy, with the pool of
// the chain library's Uniswap test world). Only the balance refresh, the providers' halt status
// and the way home are stand-ins.

#include "toast_lines.h"
#include "ui_harness.h"

#include "app_state.h"
#include "corvane/custom_functions/payment_codes.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/swap/swap_runs.h"
#include "pages/swap/swap_screen.h"
#include "pages/swap/swap_services.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_secure_store.h"

#include "uniswap_world.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

using namespace chainlib::test;
using namespace chainlib::test::uniswap_world;

// This one constant protects the wallet when it is added and is typed into the dialog later, so
// both places have to keep using it.
const QString kPassword = QStringLiteral("Correct#1");

// The base-unit scale goes in twice, as a double on the chain and as an integer on its provider,
// and the two must agree: ARB passes 1e18 and 1000000000000000000, USDC 1e6 and 1000000. Uniswap
// is the sole provider and is marked available, so a quote has no other provider to come from.
ChainDataStructPtr record(Chains id, const char *factory, const char *name, const char *abbreviation, double conversion,
                          qint64 providerConversion, double fiatRate)
{
    auto provider = std::make_shared<SwapProviderDataStruct>();
    provider->setSwapProvider(SwapProviders::Uniswap).setIsAvailable(true).setConversion(providerConversion);
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id).setName(QString::fromLatin1(name)).setAbbreviation(QString::fromLatin1(abbreviation));
    r->setFactoryName(QString::fromLatin1(factory)).setConversion(conversion).setFiatRate(fiatRate);
    r->setDefaultQuoteSwapAddress(QString::fromStdString(kWallet));
    r->setSwapProviders(QList<SwapProviderDataStructPtr>{provider});
    return r;
}

// CVAppState, the chain gateway and SwapServices are shared by the whole process, while the store,
// clipboard and recording lists are new for each test. openPage points the shared objects at the
// fixture's members and TearDown has to undo that before those members are destroyed.
class SwapOnNodeTest : public ::testing::Test
{
protected:
    // The order matters: pending runs finish first, then the page goes, and after that the
    // services and state it used are reset. The loop is bounded at 500 turns, so a run that does
    // not end cannot hang the test.
    void TearDown() override
    {
        // A swap's balance reads run on after its page: they end here, with this test's services.
        for (int i = 0; i < 500 && SwapRuns::instance()->hasRuns(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        harness.reset();
        pelko::services::ChainGateway::configure({});
        state->applyDeployment(pelko::Deployment{});
        // The installed services hold `this` and a pointer to the fixture's clipboard, which would
        // dangle in the next test if they stayed.
        SwapServices::current() = SwapServices{};
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->clearTempPassword();
        // The state was given a pointer to this fixture's store, so queued writes must be finished
        // before the store is destroyed.
        QCoro::waitFor(state->flushWrites());
    }

    // One unlocked wallet holding ARB and USDC on the world's node, the real quote, swap, password
    // check and keystore, and the phone swap page at `route`.
    void openPage(UniswapWorld &world, const QString &route, int receiptWaitMs = 20000)
    {
        // Comes before any other state change, so that the wallet added below is persisted in this
        // test's own memory store.
        QCoro::waitFor(state->initializePersistedState(&store));
        // The wallet reaches the node through the proxy, whereas the tests read nonces and
        // balances from the node directly. That keeps the checks independent of the path under
        // test.
        chainlib::ChainSettings settings =
            evmSettings(world.net.proxy.url(), world.net.proxy.url(), world.net.proxy.url(), 20, receiptWaitMs);
        settings.values["swaps.arbitrumExplorerTxUrl"] = "https://arbiscan.example/tx/";
        pelko::services::ChainGateway::configure(settings);
        pelko::Deployment deployment;
        deployment.set(QStringLiteral("quickNodePrivate"), QString::fromStdString(testKeys().privateKeyPem));
        state->applyDeployment(deployment);

        const auto arb = record(Chains::Arbitrum, "arbitrum", "Arbitrum", "ARB", 1e18, 1000000000000000000LL, 0.74);
        const auto usdc = record(Chains::USDC, "usdc", "USD Coin", "USDC", 1e6, 1000000LL, 1.0);
        state->setSupportedChains({arb, usdc});
        auto wallet = std::make_shared<WalletStruct>();
        QList<AccountStructPtr> accounts;
        for (Chains id : {Chains::Arbitrum, Chains::USDC}) {
            auto a = std::make_shared<AccountStruct>();
            a->setChain(id).setAddress(QString::fromStdString(kWallet)).setBalance(100);
            accounts << a;
        }
        wallet->setAccounts(accounts).setAlias(QStringLiteral("Dev"));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        // The phrase has to be the one behind kWallet, since the tests measure that address's
        // nonce and USDC balance after the app has signed with it.
        QCoro::waitFor(pelko::services::addWallet(state, wallet, kPassword, QString::fromStdString(kPhrase)));
        state->update([&] {
            state->setCurrentWalletIndex(0);
            // Index 0 and first() both rely on the new wallet being alone in the list, which holds
            // because TearDown empties it.
            state->setCurrentWallet(state->wallets().first());
            state->setHasSetupWallet(true);
            state->setIsUnlocked(true);
        });

        auto &s = SwapServices::current();
        // `s` is a reference to the live services. Resetting it first leaves the defaults, the
        // real quote and swap among them, in place for everything not replaced below.
        s = SwapServices{};
        s.clipboard = &clipboard;
        s.updateBalance = [this](ChainDataStruct chain) -> QCoro::Task<> {
            balanceRefreshes << *chain.id();
            co_return;
        };
        s.updateSwapProvidersStatuses = []() -> QCoro::Task<> { co_return; };
        // An entry in `homes` is the tests' sign that a swap ended in success; the value records
        // which layout asked.
        s.goHome = [this](bool desktop) { homes << desktop; };

        harness = std::make_unique<UiHarness>();
        harness->settleStepMs = 20;
        // A failed ASSERT leaves just this helper, not the test, so callers wrap openPage in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_TRUE(harness->mountRoute(route, 390, 844));
        ASSERT_TRUE(harness->settleUntil([&] { return screen() && screen()->ready(); }));
    }

    // Looked up afresh on each call, so no stale pointer is kept. It is null until the page is
    // mounted; the tests dereference it unchecked because openPage has already waited for it.
    SwapScreen *screen() const
    {
        auto *page = harness ? harness->find(QStringLiteral("swapPage")) : nullptr;
        return page ? page->findChild<SwapScreen *>() : nullptr;
    }

    // Swap, then the password in the real dialog.
    void pressSwapAndConfirm()
    {
        // Returns once the confirm button is pressed, not when the swap is done. Callers wait for
        // their own end condition, either `homes` or swapping().
        ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
        ASSERT_TRUE(harness->settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(harness->type(QStringLiteral("confirmPasswordFieldInput"), kPassword));
        harness->advance(600);
        ASSERT_TRUE(harness->waitUntil([&] { return harness->actionEnabled(QStringLiteral("confirmButton")); }));
        ASSERT_TRUE(harness->press(QStringLiteral("confirmButton")));
    }

    CVAppState *state = CVAppState::instance();
    pelko::platform::MemorySecureStore store;
    pelko::platform::MemoryClipboard clipboard;
    std::unique_ptr<UiHarness> harness;
    QList<bool> homes;
    // Kept in call order, which the last test relies on.
    QList<Chains> balanceRefreshes;
};

TEST_F(SwapOnNodeTest, TheSwapPagePaysTheQuotedUsdcOutOfThePool)
{
    UniswapWorld world;
    ASSERT_NO_FATAL_FAILURE(openPage(world, QStringLiteral("/swap?initialFromToken=Arbitrum&initialToToken=USDC")));
    // Taken before the quote is requested, so an approval or other transaction sent while quoting
    // would show up as a higher nonce.
    const U256 nonce = nonceOf(world.net.node, kWallet);
    ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("1")));
    ASSERT_TRUE(harness->settleUntil([&] { return screen()->buttonEnabled(); }, 90000));

    const U256 expected = world.quoterAnswer(U256(1000000000000000000ULL));
    // The quoter answers in USDC base units: an answer of 740000 would become 0.74. Rounding to
    // six decimals puts the value on the same grid as the displayed text, so the doubles can be
    // compared exactly.
    const double expectedOut = std::stod(chainlib::toDecimalString(chainlib::BigInt(expected))) / 1e6;
    EXPECT_EQ(screen()->outputAmount().toDouble(), std::round(expectedOut * 1e6) / 1e6);
    EXPECT_FALSE(screen()->mayaTab() || screen()->thorTab()) << "no tab for Uniswap";
    EXPECT_FALSE(screen()->showFees());
    EXPECT_EQ(nonceOf(world.net.node, kWallet), nonce) << "a quote sends nothing";

    const U256 before = balanceOf(world.net.node, kUsdc, kWallet);
    ASSERT_NO_FATAL_FAILURE(pressSwapAndConfirm());
    ASSERT_TRUE(harness->settleUntil([&] { return !homes.isEmpty(); }, 180000));

    const QStringList toasts = shownToasts(QStringLiteral(": "));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Swap successful!: Swapped ARB to USDC"))) << toasts.join(" | ").toStdString();
    // Exact equality works because nothing else trades in this pool between the quoter's answer
    // and the swap, and gas is not paid in USDC.
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, kWallet) - before, expected);
}

TEST_F(SwapOnNodeTest, TheSwapToSendRoadPaysTheRecipientAndNotTheOwnAccount)
{
    UniswapWorld world;
    // As the swap-to-send offer opens it: the funded asset, its amount and the payment's recipient.
    ASSERT_NO_FATAL_FAILURE(openPage(world, QStringLiteral("/swap?initialFromToken=Arbitrum&initialToToken=USDC"
                                                           "&initialTokenAmount=1&initialOtherAddress=")
                                                + QString::fromStdString(kRecipient)));
    // Nothing is typed here: the amount comes from the route, so the button becoming enabled also
    // shows that the route's values were enough for a quote.
    ASSERT_TRUE(harness->settleUntil([&] { return screen()->buttonEnabled(); }, 90000));
    // Where the output goes is on screen.
    EXPECT_TRUE(screen()->showAddressRow());
    EXPECT_EQ(harness->text(QStringLiteral("swapOtherAddress")), shortFormatAddress(QString::fromStdString(kRecipient)));
    const U256 expected = world.quoterAnswer(U256(1000000000000000000ULL));
    const U256 own = balanceOf(world.net.node, kUsdc, kWallet);
    const U256 theirs = balanceOf(world.net.node, kUsdc, kRecipient);
    ASSERT_NO_FATAL_FAILURE(pressSwapAndConfirm());
    ASSERT_TRUE(harness->settleUntil([&] { return !homes.isEmpty(); }, 180000))
        << shownToasts(QStringLiteral(": ")).join(" | ").toStdString();
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, kRecipient) - theirs, expected) << "the recipient is paid";
    // Checked apart from the recipient's gain, because a payment to the wrong account would
    // otherwise show up only as a missing amount.
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, kWallet), own) << "the own account gets nothing";
}

TEST_F(SwapOnNodeTest, ASwapMinedAfterTheWaitIsReportedAsSentAndASecondPressSendsNothing)
{
    UniswapWorld world;
    // The router may already spend the ARB: the swap is the only transaction.
    world.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)",
                                                   chainlib::evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
    // The wait for a receipt is cut to 500 ms so that it runs out while the node is holding the
    // transaction back.
    ASSERT_NO_FATAL_FAILURE(openPage(world, QStringLiteral("/swap?initialFromToken=Arbitrum&initialToToken=USDC"), 500));
    ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("1")));
    ASSERT_TRUE(harness->settleUntil([&] { return screen()->buttonEnabled(); }, 90000));
    const U256 expected = world.quoterAnswer(U256(1000000000000000000ULL));
    const U256 before = balanceOf(world.net.node, kUsdc, kWallet);
    // Read after the approval above has been mined, so the swap alone accounts for the later
    // increase of one.
    const U256 nonce = nonceOf(world.net.node, kWallet);

    // From now on the node mines only when told, after the wallet stopped waiting.
    world.net.node.rpc("evm_setAutomine", {false});
    ASSERT_NO_FATAL_FAILURE(pressSwapAndConfirm());
    // The result is ignored on purpose: whether the button takes the press does not matter, just
    // that no second transaction follows.
    harness->press(QStringLiteral("swapButton")); // pressed again while it is sent
    ASSERT_TRUE(harness->settleUntil([&] { return !screen()->swapping(); }, 180000));
    const QStringList toasts = shownToasts(QStringLiteral(": "));
    ASSERT_TRUE(std::any_of(toasts.begin(), toasts.end(), [](const QString &t) { return t.startsWith(QStringLiteral("Swap sent: ")); }))
        << toasts.join(" | ").toStdString();
    // Running out of time is not a failure, since the transaction may still be mined; telling the
    // user it failed could lead them to swap twice.
    for (const QString &t : toasts)
        EXPECT_FALSE(t.startsWith(QStringLiteral("Failure!"))) << t.toStdString();
    EXPECT_TRUE(homes.isEmpty());
    EXPECT_EQ(harness->text(QStringLiteral("swapAmountField")), QString()) << "the amount is cleared";
    EXPECT_FALSE(screen()->buttonEnabled());
    harness->press(QStringLiteral("swapButton"));
    harness->advance(1000);
    // Compares the last two refreshes, source before target, and leaves room for earlier ones made
    // while the page was loading.
    EXPECT_EQ(balanceRefreshes.mid(balanceRefreshes.size() - 2), (QList<Chains>{Chains::Arbitrum, Chains::USDC}));

    // The "pending" count includes transactions waiting in the pool. With a starting nonce of 5 it
    // must read 6 here; a second swap would make it 7.
    const chainlib::Json pending = world.net.node.rpc("eth_getTransactionCount", {kWallet, "pending"});
    EXPECT_EQ(chainlib::evm::fromQuantity(pending.get<std::string>()), nonce + 1) << "one transaction sent";
    world.net.node.rpc("evm_mine", chainlib::Json::array());
    EXPECT_EQ(nonceOf(world.net.node, kWallet), nonce + 1);
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, kWallet) - before, expected) << "it confirmed later";
}

} // namespace
