// A send, a Uniswap swap and a Maya sale of ether through the wallet services on a real local node
// (anvil behind the token-checking proxy), from the recovery phrase of anvil's funded dev account.

#include "../../test_support.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_service.h"
#include "payments/held_store.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_secure_store.h"

#include "doubles/swap_quote_double.h"
#include "uniswap_world.h"

#include <chainlib/swaps/maya/maya_swaps.h>

#include <gtest/gtest.h>

using namespace pelko::services;
using namespace chainlib::test;
using namespace chainlib::test::uniswap_world;
using pelko::test::await;

namespace {

// Answers the balance in wei at the latest block. The node replies with a hex quantity string,
// which is parsed into a U256 so that differences between two readings stay exact.
U256 etherOf(const AnvilNode &node, const std::string &address)
{
    return chainlib::evm::fromQuantity(node.rpc("eth_getBalance", {address, "latest"}).get<std::string>());
}

// The factor is base units per whole unit, kept as an integer: 1000000000000000000 for 18 decimals
// still fits a qint64, whose limit is about 9.2e18.
SwapProviderDataStructPtr uniswapEntry(qint64 conversion)
{
    auto e = std::make_shared<SwapProviderDataStruct>();
    e->setSwapProvider(SwapProviders::Uniswap);
    e->setIsAvailable(true);
    e->setConversion(conversion);
    return e;
}

// The asset's own factor is a double and the provider's an integer, so a caller passes the same
// scale twice, such as 1e6 and 1000000 for USDC.
ChainDataStructPtr record(Chains id, const char *factory, double conversion, qint64 providerConversion)
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id);
    r->setFactoryName(QString::fromLatin1(factory));
    r->setConversion(conversion);
    r->setDefaultQuoteSwapAddress(QString::fromStdString(kWallet));
    r->setSwapProviders(QList<SwapProviderDataStructPtr>{uniswapEntry(providerConversion)});
    return r;
}

// Runs the services against a live local node. Each test first builds its network, then calls
// configure() with that network's proxy URL, and only then sets the supported chains and pays.
class ServicesOnNodeTest : public ::testing::Test
{
protected:
    // Cannot be part of SetUp, because the proxy's URL exists only once the test has started its
    // network. The one URL fills all three endpoint arguments of evmSettings, so they all lead to
    // the same node.
    void configure(const std::string &rpcUrl)
    {
        chainlib::ChainSettings settings = evmSettings(rpcUrl, rpcUrl, rpcUrl);
        // The swap's tracker link is this prefix followed by the transaction hash, which the
        // Uniswap test compares in full.
        settings.values["swaps.arbitrumExplorerTxUrl"] = "https://arbiscan.example/tx/";
        ChainGateway::configure(settings);
        pelko::Deployment deployment;
        deployment.set(QStringLiteral("quickNodePrivate"), QString::fromStdString(testKeys().privateKeyPem));
        state.applyDeployment(deployment);
    }
    // A payment is stored before it is posted: the state has its store.
    void SetUp() override { await(state.initializePersistedState(&store)); }
    // Pending writes are awaited while the store still exists. The gateway's settings are shared
    // by the whole process, so they are emptied here; otherwise the next test would start with the
    // URL of a node that is gone.
    void TearDown() override
    {
        await(state.flushWrites());
        ChainGateway::configure({});
    }

    const QString phrase = QString::fromStdString(kPhrase);
    // Declared before the state, which holds a pointer to it: members are destroyed in reverse
    // order, so the store outlives the state.
    pelko::platform::MemorySecureStore store;
    CVAppState state;
};

TEST_F(ServicesOnNodeTest, SendPaysTheRecipientTheAmountQuotedInEther)
{
    EvmNetwork net(1);
    configure(net.proxy.url());
    const auto eth = record(Chains::Ethereum, "ethereum", 1e18, 1000000000000000000LL);
    state.setSupportedChains({eth});

    // The quoted fee is kept as text and handed back to makeTransaction below as the fee the user
    // was shown, which bounds what the send may cost.
    const QString fee = await(getTransactionFee(&state, QString::fromStdString(kRecipient), QStringLiteral("0.5"), *eth,
                                                phrase),
                              30000);
    EXPECT_GT(fee.toDouble(), 0.0);
    // Only a range is checked, since the exact fee depends on the node's gas price at that moment.
    EXPECT_LT(fee.toDouble(), 0.01);

    const U256 before = etherOf(net.node, kRecipient);
    const SendResultStruct sent = await(
        makeTransaction(&state, QStringLiteral("0.5"), *eth, QString::fromStdString(kRecipient), phrase, std::nullopt, fee),
        60000);
    ASSERT_TRUE(sent.hasHash()) << sent.error().toStdString();
    // 0.5 ether times 1e18 is 500000000000000000 wei. The recipient pays no gas, so its balance
    // grows by exactly that much.
    EXPECT_EQ(etherOf(net.node, kRecipient) - before, U256(500000000000000000ULL));

    // A shown fee far below what the node asks for now: refused, nothing signed.
    const U256 nonce = nonceOf(net.node, kWallet);
    // The shown fee here is 1e-18 ether, which is 1 wei. A plain transfer already uses 21000 gas,
    // so the real fee is far above this bound.
    const SendResultStruct tooDear = await(makeTransaction(&state, QStringLiteral("0.5"), *eth,
                                                           QString::fromStdString(kRecipient), phrase, std::nullopt,
                                                           QStringLiteral("0.000000000000000001")),
                                           30000);
    EXPECT_FALSE(tooDear.hasHash());
    EXPECT_FALSE(tooDear.error().isEmpty());
    // Each mined transaction raises the sender's nonce by one, so an unchanged nonce shows that
    // the refusal came before anything was sent.
    EXPECT_EQ(nonceOf(net.node, kWallet), nonce);

    // An address the chain refuses signs nothing.
    const SendResultStruct refused =
        await(makeTransaction(&state, QStringLiteral("0.5"), *eth, QStringLiteral("0x1234"), phrase), 30000);
    // No shown fee was passed this time, so the fee bound cannot be what refused the send.
    EXPECT_EQ(refused.error(), "Invalid address");
    EXPECT_EQ(nonceOf(net.node, kWallet), nonce);
}

TEST_F(ServicesOnNodeTest, UniswapQuoteSendsNothingAndTheSwapPaysTheQuotedOutput)
{
    UniswapWorld world;
    configure(world.net.proxy.url());
    const auto arb = record(Chains::Arbitrum, "arbitrum", 1e18, 1000000000000000000LL);
    const auto usdc = record(Chains::USDC, "usdc", 1e6, 1000000LL);
    state.setSupportedChains({arb, usdc});

    // Read before the quote, so that the check after it covers everything the quote did on the
    // node.
    const U256 nonce = nonceOf(world.net.node, kWallet);
    const auto quotes = await(getSwapQuotes(&state, *arb, *usdc, false, QStringLiteral("1"), std::nullopt, phrase), 60000);
    ASSERT_EQ(quotes.size(), 1);
    const auto &quote = *quotes[0];
    ASSERT_FALSE(quote.hasErrorMsg()) << quote.errorMsg().toStdString();
    // The input of "1" at 18 decimals is 1e18 base units, so the quoter is asked directly for the
    // same amount the service should have asked for.
    const U256 expected = world.quoterAnswer(U256(1000000000000000000ULL));
    // The quoter answers in USDC base units and the quote in whole USDC, hence the division by
    // 1e6: an answer of 2500000 would read as 2.5.
    EXPECT_DOUBLE_EQ(quote.amountOut(), std::stod(chainlib::toDecimalString(chainlib::BigInt(expected))) / 1e6);
    EXPECT_EQ(quote.swapProvider(), SwapProviders::Uniswap);
    EXPECT_DOUBLE_EQ(quote.fees()->lpTier(), 0.3);
    EXPECT_FALSE(quote.hasMemo());
    EXPECT_FALSE(quote.expiresAt());
    EXPECT_EQ(nonceOf(world.net.node, kWallet), nonce); // a quote sends nothing

    AccountStruct account;
    account.setChain(Chains::Arbitrum);
    account.setAddress(QString::fromStdString(kWallet));
    // Taken just before the swap, so the difference afterwards is the swap's output alone. Gas is
    // paid in ether and does not touch this balance.
    const U256 before = balanceOf(world.net.node, kUsdc, kWallet);
    const SwapResultStruct result = await(
        makeSwap(&state, account, Chains::USDC, quote, QStringLiteral("1"), phrase, SwapProviders::Uniswap), 120000);
    ASSERT_FALSE(result.hasError()) << result.error().toStdString();
    EXPECT_EQ(result.trackerUrl(), QStringLiteral("https://arbiscan.example/tx/") + result.txHash());
    EXPECT_EQ(result.inputChain(), Chains::Arbitrum);
    EXPECT_EQ(result.outputChain(), Chains::USDC);
    EXPECT_EQ(balanceOf(world.net.node, kUsdc, kWallet) - before, expected);
}

} // namespace

namespace {

// A send and a swap from one account started together: one is built, signed and mined; the other
// is refused before it signs anything, naming the one being built; the node sees one payment's
// transactions only, and what ran is remembered for the account.
TEST_F(ServicesOnNodeTest, ASendAndASwapStartedTogetherFromOneAccountOneRunsTheOtherIsRefused)
{
    UniswapWorld world;
    configure(world.net.proxy.url());
    const auto arb = record(Chains::Arbitrum, "arbitrum", 1e18, 1000000000000000000LL);
    const auto usdc = record(Chains::USDC, "usdc", 1e6, 1000000LL);
    state.setSupportedChains({arb, usdc});
    // The quote is finished before the race begins, so only the swap and the send compete for the
    // account.
    const auto quotes = await(getSwapQuotes(&state, *arb, *usdc, false, QStringLiteral("1"), std::nullopt, phrase), 60000);
    ASSERT_EQ(quotes.size(), 1);
    ASSERT_FALSE(quotes[0]->hasErrorMsg()) << quotes[0]->errorMsg().toStdString();
    AccountStruct account;
    account.setChain(Chains::Arbitrum);
    account.setAddress(QString::fromStdString(kWallet));

    const U256 usdcBefore = balanceOf(world.net.node, kUsdc, kWallet);
    const U256 arbToRecipient = balanceOf(world.net.node, kArb, kRecipient);
    // Both stay empty until their coroutine finishes, which is how the wait below knows that the
    // two calls have ended.
    std::optional<SwapResultStruct> swapped;
    std::optional<SendResultStruct> sent;
    // The lambda captures nothing and takes its values as parameters: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. A QCoro task starts at once and keeps running when its Task object is dropped.
    [](CVAppState *s, AccountStruct a, SwapQuoteStruct q, QString p, std::optional<SwapResultStruct> *out) -> QCoro::Task<> {
        *out = co_await makeSwap(s, a, Chains::USDC, q, QStringLiteral("1"), p, SwapProviders::Uniswap);
    }(&state, account, *quotes[0], phrase, &swapped);
    // Starts while the swap is still under way, without waiting for it. Both spend from the same
    // Arbitrum account.
    [](CVAppState *s, ChainDataStruct c, QString p, std::optional<SendResultStruct> *out) -> QCoro::Task<> {
        *out = co_await makeTransaction(s, QStringLiteral("0.5"), c, QString::fromStdString(kRecipient), p);
    }(&state, *arb, phrase, &sent);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return swapped && sent; }, 120000));

    const bool swapRan = !swapped->hasError();
    const bool sendRan = !sent->hasError();
    // Exactly one must succeed: two successes fail here just as two refusals do. Which one wins is
    // left open, and the branches below check either outcome.
    ASSERT_NE(swapRan, sendRan) << "swap: " << swapped->error().toStdString() << " send: " << sent->error().toStdString();
    QString ran;
    if (swapRan) {
        EXPECT_EQ(sent->error(),
                  QStringLiteral("A swap from this account is being made right now. Try again once it is done."));
        EXPECT_FALSE(sent->hasHash());
        EXPECT_GT(balanceOf(world.net.node, kUsdc, kWallet), usdcBefore);
        EXPECT_EQ(balanceOf(world.net.node, kArb, kRecipient), arbToRecipient) << "the send signed nothing";
        ran = swapped->txHash();
    } else {
        EXPECT_EQ(swapped->error(),
                  QStringLiteral("A payment from this account is being sent right now. Try again once it is done."));
        EXPECT_EQ(balanceOf(world.net.node, kUsdc, kWallet), usdcBefore) << "the swap signed nothing";
        ran = sent->hash();
    }
    // The list must hold an entry before last() is called on it, so this check ends the test
    // instead of continuing.
    ASSERT_FALSE(PendingPayments::of(state).list().isEmpty());
    EXPECT_EQ(PendingPayments::of(state).list().last().hash, ran);
    EXPECT_TRUE(PendingPayments::of(state).list().last().isFrom(Chains::Arbitrum, QString::fromStdString(kWallet)));
}

} // namespace

namespace {

// The provider's factor is 1e8 for every asset, whatever the asset's own scale: 0.01 ether is
// 10000000000000000 wei on the chain but 1000000 in the provider's units.
ChainDataStructPtr poolRecord(Chains id, const char *factory, double conversion)
{
    auto entry = std::make_shared<SwapProviderDataStruct>();
    entry->setSwapProvider(SwapProviders::Maya).setIsAvailable(true).setConversion(100000000);
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id).setFactoryName(QString::fromLatin1(factory)).setConversion(conversion);
    r->setSwapProviders(QList<SwapProviderDataStructPtr>{entry});
    return r;
}

} // namespace

TEST_F(ServicesOnNodeTest, AMayaSaleOfEtherIsPricedWithItsQuoteAndTheSwapPaysNoMore)
{
    EvmNetwork net(1);
    SwapQuoteDouble maya("/mayachain");
    maya.answerHonestly();
    // The recipient's address is listed as the ether vault, so the ether sold arrives there and
    // can be measured on the node.
    maya.listVaults(chainlib::Json::array({SwapQuoteDouble::vaultEntry("ETH", kRecipient)}));
    configure(net.proxy.url());
    chainlib::ChainSettings settings = evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url());
    settings.values["swaps.mayaQuoteUrl"] = maya.url();
    settings.values["swaps.mayaNodeUrl"] = maya.url();
    // configure() above also applied the deployment to the state; this second call replaces the
    // gateway's settings with ones that add the two Maya URLs.
    ChainGateway::configure(settings);
    const auto eth = poolRecord(Chains::Ethereum, "ethereum", 1e18);
    const auto btc = poolRecord(Chains::Bitcoin, "bitcoin", 1e8);
    state.setSupportedChains({eth, btc});
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::Ethereum).setAddress(QString::fromStdString(kWallet));
    auto bitcoin = std::make_shared<AccountStruct>();
    bitcoin->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qown"));
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAccounts(QList<AccountStructPtr>{account, bitcoin});
    state.setCurrentWallet(wallet);
    // The quote below gets no phrase. The exact network fee it must carry relies on this current
    // wallet being unlocked and holding an account on Ethereum.
    state.setIsUnlocked(true);
    const QString payee = QStringLiteral("bc1qdestination");

    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"}); // 1 gwei
    const auto quotes = await(getSwapQuotes(&state, *eth, *btc, false, QStringLiteral("0.01"), payee), 60000);
    ASSERT_EQ(quotes.size(), 1);
    // Copied because both attempts below use this same quote, with the fee it was priced at.
    const SwapQuoteStruct quote = *quotes[0];
    ASSERT_FALSE(quote.hasErrorMsg()) << quote.errorMsg().toStdString();
    ASSERT_TRUE(quote.exactNetworkFee()) << "the unlocked wallet's sale is priced with its quote";
    const U256 nonce = nonceOf(net.node, kWallet);

    // The network's price goes up eightfold before the signature: refused, nothing signed.
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x1dcd65000"});
    // 0x1dcd65000 is 8000000000 wei, or 8 gwei, against the 1 gwei at which the quote was priced.
    const SwapResultStruct refused =
        await(makeSwap(&state, *account, Chains::Bitcoin, quote, QStringLiteral("0.01"), phrase, SwapProviders::Maya, payee),
              60000);
    EXPECT_EQ(refused.error().toStdString(), chainlib::kFeeAboveShown);
    EXPECT_EQ(nonceOf(net.node, kWallet), nonce);

    // The base fee is set for the next block only, so it is put back to 1 gwei here. The unchanged
    // quote then passes, which shows that the price alone caused the refusal.
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});
    const U256 before = etherOf(net.node, kRecipient);
    const SwapResultStruct sent =
        await(makeSwap(&state, *account, Chains::Bitcoin, quote, QStringLiteral("0.01"), phrase, SwapProviders::Maya, payee),
              60000);
    ASSERT_FALSE(sent.hasError()) << sent.error().toStdString();
    // 0.01 ether times 1e18 is 10000000000000000 wei, and the vault receives all of it because the
    // seller pays the gas separately.
    EXPECT_EQ(etherOf(net.node, kRecipient) - before, U256(10000000000000000ULL));
}
