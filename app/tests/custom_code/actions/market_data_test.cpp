// Market-data calls and prices: the URL rules, failed requests, and the price and chart answers of
// a loopback market-data double.

#include "market_fixture.h"

#include "custom_code/actions/market_prices.h"

#include "../../doubles/hostile_host.h"

#include <QTcpServer>

using namespace pelko::services;
using namespace pelko::test;
using chainlib::Json;

namespace {

// A loopback port nobody listens on.
int closedPort()
{
    // Port 0 lets the system pick a free port. The number has to be read while the server still
    // listens, because a closed one reports 0. Once it is closed, a connection to that port is
    // refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

TEST(ApiManagerTest, UrlTable)
{
    struct Case
    {
        QString url;
        ApiPairs params;
        QString expected;
    } cases[] = {
        {"api.example/v3/x", {}, "https://api.example/v3/x"},
        {"http://127.0.0.1:9/x", {}, "http://127.0.0.1:9/x"},
        {"https://h/coins/markets", {{"ids", "bitcoin,tether"}, {"vs_currency", "usd"}},
         "https://h/coins/markets?ids=bitcoin%2Ctether&vs_currency=usd"},
        // A URL that already has a query continues it with "&".
        {"https://h/x?a=1", {{"b", "c d"}}, "https://h/x?a=1&b=c%20d"},
        // URI-component encoding: these stay, separators are escaped, in the order given.
        {"https://h/x", {{"z", "!*'()-_.~"}, {"a&b", "=/?#"}}, "https://h/x?z=!*'()-_.~&a%26b=%3D%2F%3F%23"},
        {"https://h/x", {{"t", QString::fromUtf8("é")}}, "https://h/x?t=%C3%A9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApiManager::buildUrl(c.url, c.params), c.expected) << c.url.toStdString();
}

TEST(ApiManagerTest, RequestsThatCannotBeMadeAnswerMinusOne)
{
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    // Three ways to fail before any answer comes: a refused connection, a URL without a host, and
    // a host name with a space in it. All three must come back as an ordinary response with status
    // -1; an exception out of await would fail the test.
    for (const QString &url : {refused, QStringLiteral("http://"), QStringLiteral("https://exa mple.test/x")}) {
        const ApiCallResponse r = await(ApiManager::instance().makeApiCall(url, QStringLiteral("t")));
        EXPECT_EQ(r.statusCode, -1) << url.toStdString();
        EXPECT_FALSE(r.response.has_value());
        EXPECT_FALSE(r.jsonBody.has_value());
        EXPECT_EQ(r.bodyText(), QString());
    }
    // The name of the latest call is still recorded even though that call failed.
    EXPECT_EQ(ApiManager::instance().lastOptions().callName, QStringLiteral("t"));
}

class MarketDataTest : public MarketFixture
{
protected:
    // Runs the task to its end and turns its outcome into text. Success gives "no failure", so
    // comparing the result with an expected message also fails when nothing was thrown. An
    // exception not derived from std::exception passes through to the test.
    std::string failureOf(QCoro::Task<> task)
    {
        try {
            await(std::move(task));
        } catch (const std::exception &e) {
            return e.what();
        }
        return "no failure";
    }
};

TEST_F(MarketDataTest, PricesAskForEveryCoinButMayaAndPriceMayaFromUsdt)
{
    answerPrices(Json::array({market("bitcoin", 50000.5, 2.5, 100, 1e12), market("ethereum", 3000), market("solana", 150),
                              market("tether", 1.0, 0.01, 5e10, 8e10), market("cardano", 0.5)}));
    await(getFiatPrice(&state, state.supportedChains()));

    const auto requests = marketDouble.requests("GET", "/api/v3/coins/markets");
    ASSERT_EQ(requests.size(), 1u);
    // One request covers all the coins, in the order of supportedChains and under their market
    // ids, so USDT is asked for as tether. Maya is the one offered coin left out.
    EXPECT_EQ(requests[0].query, "ids=bitcoin%2Cethereum%2Csolana%2Ctether%2Ccardano&vs_currency=usd");
    EXPECT_EQ(requests[0].header("x-cg-pro-api-key"), std::optional<std::string>(kKey));
    EXPECT_EQ(requests[0].header("accept"), std::optional<std::string>("application/json"));

    EXPECT_EQ(btc->fiatRate(), 50000.5);
    EXPECT_EQ(btc->percent24h(), 2.5);
    EXPECT_EQ(btc->volume24(), 100);
    EXPECT_EQ(btc->marketCap(), 1e12);
    // Maya's rate is derived from tether's price: 1.0 gives 40.0 here, and 0.5 gives 20.0 in the
    // test with missing coins. Its other figures are set to 0, replacing the -1, 7 and 9 from
    // SetUp.
    EXPECT_EQ(maya->fiatRate(), 40.0);
    EXPECT_EQ(maya->percent24h(), 0.0);
    EXPECT_EQ(maya->volume24(), 0.0);
    EXPECT_EQ(maya->marketCap(), 0.0);
}

TEST_F(MarketDataTest, CurrencyFollowsTheWalletThenTheDefault)
{
    struct Case
    {
        bool withWallet;
        std::optional<Fiats> walletFiat;
        std::optional<Fiats> appDefault;
        QString expected;
    } cases[] = {
        {true, Fiats::TRYY, Fiats::EUR, "try"},
        {true, Fiats::EUR, Fiats::JPY, "eur"},
        {true, std::nullopt, Fiats::JPY, "usd"}, // a wallet without settings: its default, USD
        {false, std::nullopt, Fiats::GBP, "gbp"},
        {false, std::nullopt, std::nullopt, "usd"},
    };
    for (const auto &c : cases) {
        auto w = std::make_shared<WalletStruct>();
        // In the third row the settings stay unset, so the wallet's own default must answer and
        // the app's JPY must not be used.
        if (c.walletFiat)
            w->setSettings(std::make_shared<ConfigDataStruct>(ConfigDataStruct().setDefaultFiat(c.walletFiat)));
        // Both the list and the current wallet are replaced in every row; otherwise the fixture's
        // wallets would still be there in the rows that want none.
        state.setWallets(c.withWallet ? QList<WalletStructPtr>{w} : QList<WalletStructPtr>{});
        state.setCurrentWallet(c.withWallet ? w : nullptr);
        state.setDefaultCurrencyFiat(c.appDefault);
        EXPECT_EQ(requestCurrency(state), c.expected);
    }
    // The request carries it.
    answerPrices(Json::array());
    // Only the request matters here, so whatever failureOf returns for the empty list is ignored.
    // The state is still that of the last row, with neither a wallet nor an app default, hence
    // usd.
    failureOf(getFiatPrice(&state, {btc}));
    EXPECT_EQ(marketDouble.requests().back().params.find("vs_currency")->second, "usd");
}

TEST_F(MarketDataTest, WithoutAKeyNoKeyHeaderIsSent)
{
    // An empty deployment takes the place of the one SetUp applied with kKey.
    state.applyDeployment(pelko::Deployment());
    answerPrices(Json::array({market("bitcoin", 1)}));
    await(getFiatPrice(&state, {btc}));
    EXPECT_FALSE(marketDouble.requests().back().header("x-cg-pro-api-key").has_value());
}

TEST_F(MarketDataTest, ACoinMissingOrWithANullFigureKeepsItsOldFiguresWhileTheOthersUpdate)
{
    // One null figure rejects the whole coin: the price of 60000 is valid, yet bitcoin must keep
    // its rate of 2.0 along with its cap of 9.0.
    Json btcNull = market("bitcoin", 60000);
    btcNull["market_cap"] = nullptr;
    // Ethereum is missing; tether comes with its figure as text, which reads as a number.
    Json tether = market("tether", 0.5);
    tether["current_price"] = "0.5";
    answerPrices(Json::array({btcNull, market("solana", 150), tether, market("cardano", -3)}));

    // The failure is reported although Solana and tether were updated, so a caller that catches it
    // cannot assume that the prices are unchanged.
    EXPECT_EQ(failureOf(getFiatPrice(&state, state.supportedChains())), "Invalid double");
    EXPECT_EQ(btc->fiatRate(), 2.0);
    EXPECT_EQ(btc->marketCap(), 9.0);
    EXPECT_EQ(eth->fiatRate(), 2.0);
    EXPECT_EQ(ada->fiatRate(), 2.0); // a negative price is not a price
    EXPECT_EQ(sol->fiatRate(), 150);
    EXPECT_EQ(usdt->fiatRate(), 0.5);
    // Tether's price sent as text feeds Maya's rate as well: 0.5 * 40 = 20.
    EXPECT_EQ(maya->fiatRate(), 20.0);
    EXPECT_TRUE(logged("No price data for ethereum"));
}

TEST_F(MarketDataTest, FailedOrMalformedAnswersChangeNothing)
{
    // The 429 row carries a well-formed list, so there the status alone must decide. The rows with
    // status 200 expect another message, which separates an unreadable answer from a failed
    // request.
    struct Case
    {
        int status;
        std::string body;
        std::string error;
    } cases[] = {
        {500, R"({"error":"down"})", "Failed to load price data"},
        {429, "[]", "Failed to load price data"},
        {200, R"({"status":"not a list"})", "The price data is malformed"},
        {200, "not json", "The price data is malformed"},
    };
    for (const auto &c : cases) {
        marketDouble.reply("GET", "/api/v3/coins/markets", chainlib::test::Reply{c.status, c.body});
        EXPECT_EQ(failureOf(getFiatPrice(&state, state.supportedChains())), c.error) << c.body;
        EXPECT_EQ(btc->fiatRate(), 2.0);
        // Maya is checked too because its rate is computed rather than read: a failed answer must
        // not lead to a new value from the old tether price.
        EXPECT_EQ(maya->fiatRate(), 2.0);
    }
    // An answer beyond the size limit is cut off as a failed request.
    ApiManager::instance().setMaxResponseBytes(1000);
    // The id of 5000 characters takes the body past 1000 bytes. Status and JSON are both fine, so
    // nothing but the size can make this call fail.
    answerPrices(Json::array({market("bitcoin", 1, 1, 1, 1), Json{{"id", std::string(5000, 'x')}}}));
    EXPECT_EQ(failureOf(getFiatPrice(&state, state.supportedChains())), "Failed to load price data");
    // And so is a host nobody answers on.
    CoinDataGroup::setHost(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    EXPECT_EQ(failureOf(getFiatPrice(&state, state.supportedChains())), "Failed to load price data");
    // failureOf takes a task without a result and the chart call returns points, so the failure is
    // caught by hand. This also pins its type to PriceError.
    try {
        await(getPriceChartData(&state, *btc, 7));
        FAIL() << "no failure";
    } catch (const PriceError &e) {
        EXPECT_STREQ(e.what(), "Failed to load price data");
    }
}

TEST_F(MarketDataTest, SlowHugeOrCutOffAnswersFailLikeARefusedHost)
{
    // A host dripping its answer a byte at a time: the deadline ends the whole request, and the
    // prices fail as for a host nobody answers on.
    HostileHost drip(HostileHost::Mode::Drip);
    ApiManager::instance().setDeadline(std::chrono::milliseconds(300));
    CoinDataGroup::setHost(drip.url());
    EXPECT_EQ(failureOf(getFiatPrice(&state, state.supportedChains())), "Failed to load price data");
    // Some bytes did arrive, so the failure came from the deadline and not from a connection that
    // was never made.
    EXPECT_GT(drip.bytesServed(), 0);
    EXPECT_EQ(btc->fiatRate(), 2.0);
    // ApiManager is one shared instance, so the short deadline has to be put back before the flood
    // cases, which would otherwise have only 300 ms and could fail for the wrong reason.
    ApiManager::instance().setDeadline(kMarketRequestDeadline);

    // A huge answer is cut off while it is read, whether its length is announced or not.
    for (const bool announced : {true, false}) {
        // A new host for each turn starts the byte count afresh.
        HostileHost flood(HostileHost::Mode::Flood);
        flood.announceLength = announced;
        ApiManager::instance().setMaxResponseBytes(1 << 20);
        const ApiCallResponse r = await(ApiManager::instance().makeApiCall(flood.url(), QStringLiteral("flood")));
        EXPECT_EQ(r.statusCode, -1) << announced;
        EXPECT_FALSE(r.response.has_value()) << announced;
        // Less than a third served shows that reading stopped early. Receiving the whole body and
        // measuring it afterwards would also give -1 above, but would fail here.
        EXPECT_LT(flood.bytesServed(), flood.floodBytes / 3) << announced;
    }

    // An answer whose connection broke before its announced end is no answer, though the part
    // that came is valid JSON.
    HostileHost cut(HostileHost::Mode::CutOff);
    const ApiCallResponse r = await(ApiManager::instance().makeApiCall(cut.url(), QStringLiteral("cut")));
    // A single connection shows that the broken answer was not asked for a second time.
    EXPECT_EQ(cut.connections(), 1);
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_FALSE(r.jsonBody.has_value());
}

TEST_F(MarketDataTest, ChartPointsInOrderWithTheRequestsParameters)
{
    marketDouble.reply("GET", "/api/v3/coins/bitcoin/market_chart",
                       chainlib::test::Reply::json(Json{{"prices", Json::array({Json::array({1700000000000LL, 100.5}),
                                                                                 Json::array({1700003600000LL, 99}),
                                                                                 Json::array({-5, 98})})}}));
    const auto points = await(getPriceChartData(&state, *btc, 7));
    const auto r = marketDouble.requests().back();
    // The days come from the argument, while the precision is sent without the caller giving one.
    EXPECT_EQ(r.query, "vs_currency=usd&days=7&precision=3");
    EXPECT_EQ(r.header("x-cg-pro-api-key"), std::optional<std::string>(kKey));
    // The point with a time before 1970 has no date and is left out.
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0]->date(), 1700000000000LL);
    EXPECT_EQ(points[0]->value(), 100.5);
    EXPECT_EQ(points[1]->value(), 99);

    // A point that is not a [time, price] pair fails the chart.
    for (const Json &bad : {Json::array({Json::array({1.5, 1})}), Json::array({Json::array({1, nullptr})}),
                            Json::array({Json::array({1, 2, 3})}), Json::array({Json("x")})}) {
        // The four shapes are a time that is not whole, a null price, three elements instead of
        // two, and text instead of a pair. Unlike the early point above, which is dropped quietly,
        // each of these must raise an error.
        marketDouble.reply("GET", "/api/v3/coins/bitcoin/market_chart",
                           chainlib::test::Reply::json(Json{{"prices", bad}}));
        EXPECT_THROW(await(getPriceChartData(&state, *btc, 7)), PriceError) << bad.dump();
    }
}

TEST_F(MarketDataTest, MayaChartIsTwoPointsAtItsRateWithoutARequest)
{
    maya->setFiatRate(12.5);
    // Taken before the call, so the later point, which stands for the present, can never be
    // earlier than this.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto points = await(getPriceChartData(&state, *maya, 7));
    ASSERT_EQ(points.size(), 2);
    // Seven days are 7 * 24 * 3600 * 1000 = 604,800,000 ms, so the two points span exactly the
    // period asked for.
    EXPECT_EQ(points[1]->date() - points[0]->date(), 7LL * 24 * 3600 * 1000);
    EXPECT_GE(points[1]->date(), before);
    EXPECT_EQ(points[0]->value(), 12.5);
    EXPECT_EQ(points[1]->value(), 12.5);
    EXPECT_EQ(marketDouble.requestCount(), 0u);
}

} // namespace
