// Swap quotes against the chain library's loopback quote endpoints: which providers are asked
// and in what order, what each request carries, and how time-outs and failures read.

#include "../../test_support.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/swap_service.h"

#include "doubles/swap_quote_double.h"
#include <chainlib/swaps/swap_types.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace pelko::services;
using pelko::test::await;
using chainlib::test::Reply;
using chainlib::test::SwapQuoteDouble;

namespace {

SwapProviderDataStructPtr entry(SwapProviders p, bool available, qint64 conversion = 100000000)
{
    auto e = std::make_shared<SwapProviderDataStruct>();
    e->setSwapProvider(p);
    e->setIsAvailable(available);
    e->setConversion(conversion);
    return e;
}

ChainDataStructPtr chainRecord(Chains id, const QString &factory, QList<SwapProviderDataStructPtr> providers)
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id);
    r->setFactoryName(factory);
    r->setConversion(1e8);
    r->setDefaultQuoteSwapAddress(QStringLiteral("default-") + factory);
    r->setSwapProviders(std::move(providers));
    return r;
}

std::string param(const chainlib::test::RecordedRequest &r, const std::string &name)
{
    auto it = r.params.find(name);
    return it == r.params.end() ? std::string("<absent>") : it->second;
}

// The assets of the backend's seed as the chain loader builds them: identity, factory, default
// quote address, and the providers of each with their unit factors, read from the seed itself.
QList<ChainDataStructPtr> seededChains()
{
    QFile seed(QStringLiteral(PELKO_SEED_SQL));
    if (!seed.open(QIODevice::ReadOnly))
        return {};
    const QString sql = QString::fromUtf8(seed.readAll());
    auto rows = [&](const QString &table, const QString &pattern) {
        const qsizetype from = sql.indexOf(QStringLiteral("insert into public.") + table + QLatin1Char(' '));
        const QString block = sql.mid(from, sql.indexOf(QLatin1Char(';'), from) - from);
        QList<QRegularExpressionMatch> out;
        for (auto it = QRegularExpression(pattern).globalMatch(block); it.hasNext();)
            out << it.next();
        return out;
    };
    QHash<int, double> factors; // tokens.id -> conversion
    for (const auto &m : rows(QStringLiteral("tokens"), QStringLiteral(R"(\((\d+), '[^']*', (\d+)\))")))
        factors.insert(m.captured(1).toInt(), m.captured(2).toDouble());
    QMultiHash<int, SwapProviderDataStructPtr> providers; // tokens.id -> entries
    for (const auto &m : rows(QStringLiteral("token_swap_provider"), QStringLiteral(R"(\((\d+), (\d+), (\d+), )"))) {
        const int id = m.captured(2).toInt();
        providers.insert(m.captured(1).toInt(),
                         entry(id == 1 ? SwapProviders::Maya : id == 2 ? SwapProviders::Thor : SwapProviders::Uniswap, true,
                               m.captured(3).toLongLong()));
    }
    // (id, 'internal id', token id, 'name', 'logo', 'abbreviation', 'factory', 'indexer', 'scanner', address or null
    QList<ChainDataStructPtr> chains;
    for (const auto &m : rows(QStringLiteral("app_token"),
                              QStringLiteral(R"(\(\d+, '([^']*)', (\d+), '[^']*', '[^']*', '[^']*', '([^']*)', '[^']*',\s*'[^']*', (null|'[^']*'))"))) {
        auto chain = std::make_shared<ChainDataStruct>();
        const int token = m.captured(2).toInt();
        chain->setId(*deserializeEnum<Chains>(m.captured(1)));
        chain->setFactoryName(m.captured(3));
        chain->setConversion(factors.value(token));
        if (m.captured(4) != QLatin1String("null"))
            chain->setDefaultQuoteSwapAddress(m.captured(4).mid(1, m.captured(4).size() - 2));
        chain->setSwapProviders(providers.values(token));
        chains << chain;
    }
    return chains;
}

class SwapQuotesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maya.answerHonestly();
        thor.answerHonestly();
        chainlib::ChainSettings s;
        s.values["swaps.mayaQuoteUrl"] = maya.url();
        s.values["swaps.mayaNodeUrl"] = maya.url();
        s.values["swaps.thorNodeUrl"] = thor.url();
        ChainGateway::configure(s);
        source = chainRecord(Chains::Bitcoin, "bitcoin",
                             {entry(SwapProviders::Maya, true), entry(SwapProviders::Thor, true)});
        target = chainRecord(Chains::Ethereum, "ethereum",
                             {entry(SwapProviders::Uniswap, true), entry(SwapProviders::Thor, true),
                              entry(SwapProviders::Maya, true)});
        state.setSupportedChains({source, target});
    }
    void TearDown() override
    {
        ChainGateway::configure({});
        setQuoteTimeLimit(std::chrono::milliseconds(10000));
    }
    QList<SwapQuoteStructPtr> quotes(bool affiliate, std::optional<QString> destination = std::nullopt)
    {
        return await(getSwapQuotes(&state, *source, *target, affiliate, QStringLiteral("0.5"), destination), 15000);
    }

    SwapQuoteDouble maya{"/mayachain"};
    SwapQuoteDouble thor{"/thorchain"};
    ChainDataStructPtr source, target;
    CVAppState state;
};

TEST_F(SwapQuotesTest, AsksTheSharedProvidersInTheTargetsOrderWithTheirParameters)
{
    const auto list = quotes(true);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->swapProvider(), SwapProviders::Thor);
    EXPECT_EQ(list[1]->swapProvider(), SwapProviders::Maya);
    const auto &q = *list[0];
    EXPECT_DOUBLE_EQ(q.amountOut(), 1.23456789);
    EXPECT_EQ(q.memo(), "=:ETH.ETH:default-ethereum:0/1/0:pelko:30");
    EXPECT_EQ(q.inboundAddress(), "bc1qvaultaddressxyz");
    EXPECT_EQ(q.asset(), "ETH.ETH");
    EXPECT_EQ(q.fees()->asset(), "ETH.ETH");
    ASSERT_TRUE(q.expiresAt());
    EXPECT_EQ(q.expiresAt()->toMSecsSinceEpoch(), 1700000000000LL);
    EXPECT_FALSE(q.hasErrorMsg());

    ASSERT_EQ(thor.quoteRequests().size(), 1u);
    ASSERT_EQ(maya.quoteRequests().size(), 1u);
    const auto t = thor.quoteRequests()[0], m = maya.quoteRequests()[0];
    EXPECT_EQ(param(t, "amount"), "50000000"); // 0.5 × 1e8
    EXPECT_EQ(param(t, "affiliate_bps"), "30");
    EXPECT_EQ(param(t, "streaming_interval"), "1");
    EXPECT_EQ(param(m, "streaming_interval"), "3");
    EXPECT_EQ(param(t, "streaming_quantity"), "0");
    // Locked: the destination is the target's default quote address.
    EXPECT_EQ(param(t, "destination"), "default-ethereum");

    // No affiliate: 0; a given destination wins; a provider unavailable on the source is not asked.
    source->swapProviders()[0]->setIsAvailable(false);
    const auto one = quotes(false, QStringLiteral("0xdest"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0]->swapProvider(), SwapProviders::Thor);
    EXPECT_EQ(param(thor.quoteRequests().back(), "affiliate_bps"), "0");
    EXPECT_EQ(param(thor.quoteRequests().back(), "destination"), "0xdest");
    EXPECT_EQ(maya.quoteRequests().size(), 1u);
}

TEST_F(SwapQuotesTest, TheRequestCarriesTheProvidersUnitsCutExactlyFromTheDecimalText)
{
    // 12345678912345677 has no double: through one it was sent as 12345678912345676.
    struct Case
    {
        QString amount;
        std::string sent;
    } cases[] = {{QStringLiteral("123456789.12345677"), "12345678912345677"},
                 {QStringLiteral("0.123456789"), "12345678"},
                 {QStringLiteral("0.29"), "29000000"}};
    for (const auto &c : cases) {
        const auto list = await(getSwapQuotes(&state, *source, *target, false, c.amount), 15000);
        ASSERT_EQ(list.size(), 2);
        EXPECT_FALSE(list[0]->hasErrorMsg()) << list[0]->errorMsg().toStdString();
        EXPECT_EQ(param(thor.quoteRequests().back(), "amount"), c.sent);
        EXPECT_EQ(param(maya.quoteRequests().back(), "amount"), c.sent);
    }
}

TEST_F(SwapQuotesTest, OwnAddressComesFromTheUnlockedWallet)
{
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::Ethereum);
    account->setAddress(QStringLiteral("0xmine"));
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAccounts(QList<AccountStructPtr>{account});
    state.setCurrentWallet(wallet);
    state.setIsUnlocked(true);
    const auto q = await(getSwapQuote(&state, *source, *target, QStringLiteral("0.5"), false, SwapProviders::Maya));
    EXPECT_EQ(q->swapProvider(), SwapProviders::Maya);
    const auto r = maya.quoteRequests().back();
    EXPECT_EQ(param(r, "destination"), "0xmine");
    // One provider alone is asked with the same streaming values as in the full request.
    EXPECT_EQ(param(r, "streaming_interval"), "3");

    // Unlocked without an account on the target: no quote at all.
    wallet->setAccounts(QList<AccountStructPtr>{});
    EXPECT_ANY_THROW(await(getSwapQuotes(&state, *source, *target, false, QStringLiteral("0.5"))));
}

TEST_F(SwapQuotesTest, TimeoutsFailuresAndProviderErrorsBecomeTheQuotesError)
{
    // Providers that do not answer within the test: the limit is short for them only, so that no
    // answer that comes is late on a loaded machine.
    setQuoteTimeLimit(std::chrono::milliseconds(300));
    thor.answerHonestly(std::chrono::minutes(5));
    maya.answerHonestly(std::chrono::minutes(5));
    auto list = quotes(false);
    ASSERT_EQ(list.size(), 2);
    for (const auto &q : list) {
        EXPECT_EQ(q->errorMsg(), "Connection timeout");
        EXPECT_FALSE(q->swapProvider());
        EXPECT_FALSE(q->hasAmountOut());
    }
    setQuoteTimeLimit(std::chrono::milliseconds(10000));
    thor.answerHonestly();
    maya.answer(Reply{200, "<html>bad gateway</html>", "text/html"});
    list = quotes(false);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->errorMsg(), "Connection error");
    EXPECT_FALSE(list[1]->swapProvider());
    EXPECT_FALSE(list[1]->hasAmountOut());

    // An error the provider reports, whatever the HTTP status, is its own text: the log keeps it,
    // the quote says in plain words that there is none.
    pelko::test::logLines().clear();
    thor.answer(Reply::json({{"error", "not enough asset to pay for fees"}}, 400));
    maya.answerHonestly();
    list = quotes(false);
    EXPECT_EQ(list[0]->errorMsg(), "The swap provider gave no quote for this swap. Try another amount or try again later.");
    EXPECT_FALSE(pelko::test::logLines().filter(QStringLiteral("not enough asset to pay for fees")).isEmpty());
    EXPECT_FALSE(list[1]->hasErrorMsg());

    // A quote whose memo pays someone else is no quote: its refusal is the error shown.
    auto hostile = SwapQuoteDouble::typicalQuote();
    hostile["memo"] = "=:ETH.ETH:0xsomeoneelse";
    maya.answer(Reply::json(hostile));
    list = quotes(false);
    EXPECT_EQ(list[1]->errorMsg(), "The quote does not pay the address shown");
    EXPECT_FALSE(list[1]->hasMemo());

    // A node that cannot be reached: the same text, not the transport's own words.
    chainlib::ChainSettings s;
    s.values["swaps.mayaQuoteUrl"] = chainlib::test::unreachableUrl();
    s.values["swaps.mayaNodeUrl"] = chainlib::test::unreachableUrl();
    s.values["swaps.thorNodeUrl"] = chainlib::test::unreachableUrl();
    ChainGateway::configure(s);
    list = quotes(false);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->errorMsg(), "Connection error");
    EXPECT_EQ(list[1]->errorMsg(), "Connection error");
}

// A provider's error in a raw form (a node's JSON-RPC error, a transport's or a library's text)
// reads in plain words; the raw text stays in the log.
TEST_F(SwapQuotesTest, ARawErrorTextOfAProviderReadsInPlainWords)
{
    target->setSwapProviders(QList<SwapProviderDataStructPtr>{entry(SwapProviders::Thor, true)});
    const struct
    {
        const char *raw;
        const char *shown;
    } cases[] = {
        {"RPCError: got code -32000 with msg \"header not found\".", "The network answered with an error. Try again later."},
        {"Connection error: Couldn't connect to server", "The network did not answer. Try again later."},
        {"Exception: No endpoint found", "The network's answer could not be read. Try again later."},
        {"HTTP status 503", "The network did not answer. Try again later."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        pelko::test::logLines().clear();
        thor.answer(Reply::json({{"error", c.raw}}, 200));
        const auto list = quotes(false);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0]->errorMsg(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(pelko::test::logLines().filter(QString::fromLatin1(c.raw)).isEmpty());
    }
}

TEST_F(SwapQuotesTest, FailuresBeforeTheRequestFailTheCall)
{
    struct Case
    {
        Chains chain;
        const char *error;
    } cases[] = {{Chains::Solana, "Not supported"}, {Chains::Cardano, "Not supported"}, {Chains::Maya, "Not Supported"}};
    for (const auto &c : cases) {
        try {
            getSupportedChain(c.chain);
            ADD_FAILURE() << "mapped " << enumName(c.chain).toStdString();
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        source->setId(c.chain);
        state.setSupportedChains({source, target});
        EXPECT_ANY_THROW(quotes(false));
    }
    EXPECT_EQ(getSupportedChain(Chains::ArbitrumEth), chainlib::SupportedChains::arb_eth);
    EXPECT_EQ(getSupportedChain(Chains::USK), chainlib::SupportedChains::usk);
    EXPECT_EQ(thor.requestCount() + maya.requestCount(), 0u);

    // One provider named directly, that the source has no entry for.
    source->setId(Chains::Bitcoin);
    try {
        await(getSwapQuote(&state, *source, *target, QStringLiteral("1"), false, SwapProviders::Uniswap));
        ADD_FAILURE() << "quoted without provider data";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "No provider data found");
    }
    EXPECT_DOUBLE_EQ(await(getAmountPercentageSwap(0.2, 12.5)), 2.5);
}

TEST_F(SwapQuotesTest, AnOverlappedAnswerIsDropped)
{
    target->setSwapProviders(QList<SwapProviderDataStructPtr>{entry(SwapProviders::Thor, true)});
    thor.answerHonestly(std::chrono::milliseconds(600));
    RequestSequence sequence;
    QList<int> applied;
    auto request = [&](int label) -> QCoro::Task<> {
        const auto number = sequence.begin();
        const auto list = co_await getSwapQuotes(&state, *source, *target, false, QStringLiteral("0.5"));
        if (sequence.isLatest(number) && !list.isEmpty())
            applied.append(label);
    };
    auto first = request(1);
    // The first request is on its way (with the slow answer) before the second starts.
    ASSERT_TRUE(pelko::test::waitUntil([&] { return thor.requestCount() == 1; }));
    thor.answerHonestly();
    auto second = request(2);
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(applied, QList<int>{2});
    EXPECT_EQ(thor.quoteRequests().size(), 2u);
}

} // namespace

// A locked wallet is quoted into every asset the backend's seed offers: a pool quote's memo must pay
// the destination asked, so one is always named. The asset's default quote address where the seed
// gives one, else the wallet's own account there, which a locked wallet still knows (the seed gives
// RUNE, CACAO, LTC, DASH, KUJI and USK none). Such a quote is only shown: the swap asks again once
// the wallet is unlocked.
TEST_F(SwapQuotesTest, ALockedWalletIsQuotedIntoEveryAssetOfTheSeed)
{
    const QList<ChainDataStructPtr> seeded = seededChains();
    ASSERT_EQ(seeded.size(), 16) << "the seed's app_token rows were not read";
    state.setSupportedChains(seeded);
    QList<AccountStructPtr> accounts;
    for (const auto &chain : seeded) {
        auto account = std::make_shared<AccountStruct>();
        account->setChain(*chain->id());
        account->setAddress(QStringLiteral("own-") + enumName(*chain->id()));
        accounts << account;
    }
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAccounts(accounts);
    state.setWallets({wallet});
    state.setCurrentWallet(wallet);
    state.setIsUnlocked(false);

    QStringList quoted;
    for (const auto &target : seeded) {
        const QString name = enumName(*target->id());
        const auto source = getSupportedChainfromId(target->id() == Chains::Bitcoin ? Chains::Ethereum : Chains::Bitcoin, seeded);
        const auto list = await(getSwapQuotes(&state, *source, *target, false, QStringLiteral("0.5")), 15000);
        const QString payee = target->defaultQuoteSwapAddress().isEmpty() ? QStringLiteral("own-") + name
                                                                          : target->defaultQuoteSwapAddress();
        for (const auto &q : list) {
            EXPECT_FALSE(q->hasErrorMsg()) << name.toStdString() << ": " << q->errorMsg().toStdString();
            EXPECT_EQ(q->memo().split(QLatin1Char(':')).value(2), payee) << name.toStdString();
        }
        if (!list.isEmpty())
            quoted << name;
    }
    // Every asset a pool offers; ARB goes through Uniswap alone, SOL, ADA and MAYA through none.
    EXPECT_EQ(quoted, (QStringList{"Ethereum", "Bitcoin", "Binance", "Cacao", "Rune", "Litecoin", "Kuji", "Dash",
                                   "ArbitrumEth", "USDC", "USDT", "USK"}));
}

// Below the network's recommended_min_amount_in (10000 base units in the node's answers) each
// provider's quote is refused in words and names the minimum in the input asset's units; from the
// minimum up it is a quote.
TEST_F(SwapQuotesTest, AnAmountBelowTheNetworksMinimumIsTooSmallAndNamesTheMinimum)
{
    const QString words = QStringLiteral(
        "The amount is too small for the network: a swap below its minimum is likely refunded less the fees");
    const auto below = await(getSwapQuotes(&state, *source, *target, false, QStringLiteral("0.00009999")), 15000);
    ASSERT_EQ(below.size(), 2);
    for (const auto &q : below) {
        EXPECT_EQ(q->errorMsg(), words);
        EXPECT_EQ(q->minAmountIn(), QStringLiteral("0.0001"));
        EXPECT_FALSE(q->hasMemo() || q->hasAmountOut() || q->hasInboundAddress());
    }
    const auto at = await(getSwapQuotes(&state, *source, *target, false, QStringLiteral("0.0001")), 15000);
    ASSERT_EQ(at.size(), 2);
    for (const auto &q : at) {
        EXPECT_FALSE(q->hasErrorMsg()) << q->errorMsg().toStdString();
        EXPECT_FALSE(q->minAmountIn());
    }
}
