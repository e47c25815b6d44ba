// Swap-to-send: the funding, window, affiliate and preference rules as a table against a
// loopback quote service, and the dialogs and route of the whole flow.

#include "../../test_support.h"
#include "swap_ui_recorder.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/swap_to_send.h"
#include "managers/toast_service.h"

#include "doubles/http_double.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace pelko::services;
using pelko::test::await;
using chainlib::test::HttpDouble;
using chainlib::test::RecordedRequest;
using chainlib::test::Reply;

namespace {

struct Asset
{
    Chains id;
    const char *abbreviation;
    const char *swapName; // the provider's asset name in quote requests
};
const Asset kAssets[] = {
    {Chains::Bitcoin, "BTC", "BTC.BTC"},  {Chains::Ethereum, "ETH", "ETH.ETH"}, {Chains::Litecoin, "LTC", "LTC.LTC"},
    {Chains::Dash, "DASH", "DASH.DASH"},  {Chains::USDC, "USDC", ""},          {Chains::Solana, "SOL", ""},
};

class SwapToSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelko::ToastService::install(&toasts);
        node.handle("GET", "/thorchain/quote/swap", [this](const RecordedRequest &r) {
            std::lock_guard lock(mutex);
            const std::string from = r.params.find("from_asset")->second;
            asked.push_back({from, r.params.find("amount")->second, r.params.find("affiliate_bps")->second});
            auto out = outputs.find(from);
            if (out == outputs.end())
                return Reply::json({{"error", "no pool"}});
            // An honest memo: the asked asset, paid to the asked destination on the asked terms,
            // from the vault the network lists for the sold asset's chain.
            const std::string memo = "=:" + r.params.find("to_asset")->second + ":"
                + r.params.find("destination")->second + ":0/" + r.params.find("streaming_interval")->second + "/"
                + r.params.find("streaming_quantity")->second + ":" + r.params.find("affiliate")->second + ":"
                + r.params.find("affiliate_bps")->second;
            return Reply::json({{"expected_amount_out", out->second},
                                {"memo", memo},
                                {"inbound_address", "vault-" + from.substr(0, from.find('.'))}});
        });
        chainlib::Json vaults = chainlib::Json::array();
        for (const char *chain : {"BTC", "ETH", "LTC", "DASH"})
            vaults.push_back({{"chain", chain}, {"address", std::string("vault-") + chain}, {"halted", false}});
        node.reply("GET", "/thorchain/inbound_addresses", Reply::json(vaults));
        node.reply("GET", "/status", Reply{200, R"({"BTC":0,"ETH":0,"LTC":0,"DASH":0,"USDC":0,"SOL":0})"});
        chainlib::ChainSettings s;
        s.values["swaps.thorNodeUrl"] = node.url();
        ChainGateway::configure(s);

        QList<ChainDataStructPtr> chains;
        QList<AccountStructPtr> accounts;
        for (const auto &a : kAssets) {
            auto r = std::make_shared<ChainDataStruct>();
            r->setId(a.id);
            r->setAbbreviation(QString::fromLatin1(a.abbreviation));
            r->setConversion(1e8);
            auto e = std::make_shared<SwapProviderDataStruct>();
            e->setSwapProvider(SwapProviders::Thor);
            e->setIsAvailable(true);
            e->setConversion(100000000);
            e->setStatusCheckKey(QString::fromLatin1(a.abbreviation));
            r->setSwapProviders(QList<SwapProviderDataStructPtr>{e});
            chains.append(r);
            if (a.id == Chains::Solana)
                continue; // offered, but this wallet has no account on it
            auto account = std::make_shared<AccountStruct>();
            account->setChain(a.id);
            account->setAddress(QStringLiteral("own-") + QString::fromLatin1(a.abbreviation));
            account->setBalance(0.0);
            accounts.append(account);
        }
        state.setSupportedChains(chains);
        wallet = std::make_shared<WalletStruct>();
        wallet->setAccounts(accounts);
        state.setCurrentWallet(wallet);
        state.setIsUnlocked(true);
        auto thor = std::make_shared<SupportedSwapProviderDataStruct>();
        thor->setSwapProvider(SwapProviders::Thor);
        thor->setStatusCheckUrl(QString::fromStdString(node.url() + "/status"));
        state.setSupportedSwapProviders({thor});
        set(Chains::USDC, 1, 0);
    }
    void TearDown() override
    {
        pelko::ToastService::install(nullptr);
        ChainGateway::configure({});
    }
    // Price and balance of one asset.
    void set(Chains id, double rate, double balance)
    {
        for (const auto &r : state.supportedChains())
            if (r->id() == id)
                r->setFiatRate(rate);
        for (const auto &a : wallet->accounts())
            if (a->chain() == id)
                a->setBalance(balance);
    }
    std::optional<TrySwapResponseStruct> search(Chains wanted, const QString &amount)
    {
        return await(checkForSwapCandidates(&state, wanted, amount));
    }
    std::size_t statusRequests() const { return node.requests("GET", "/status").size(); }

    struct Asked
    {
        std::string from, amount, affiliate;
    };
    std::mutex mutex;
    std::map<std::string, std::string> outputs; // provider asset -> expected_amount_out
    std::vector<Asked> asked;
    HttpDouble node;
    pelko::RecordingToastService toasts;
    pelko::test::RecordingSwapUi ui;
    WalletStructPtr wallet;
    CVAppState state;
};

TEST_F(SwapToSendTest, FundingWindowAndRoundingAsATable)
{
    // Wanted: 0.01 BTC at 60000 (worth 600, funded from 630); ETH at 3000.
    struct Case
    {
        double ethBalance;
        const char *ethOut; // provider base units (1e8)
        bool found;
        const char *requested; // "" when no quote may be asked
    } cases[] = {
        {0.2, "950000", false, ""},             // worth 600: not funded, nothing asked
        {0.2099, "950000", false, ""},          // worth 629.7
        {0.21, "950000", true, "20000000"},     // worth exactly 630: funded
        {0.25, "950000", true, "20000000"},     // 0.0095 passes, asked for 0.2 (no margin)
        {0.25, "890000", false, "20000000"},    // 0.0089: below the window
        {0.25, "1050000", true, "20000000"},    // 0.0105: inside
        {0.25, "900000", true, "20000000"},     // 0.009: lower end included
        {0.25, "1100000", true, "20000000"},    // 0.011: upper end included
        {0.25, "1100001", false, "20000000"},   // just above
    };
    set(Chains::Bitcoin, 60000, 0);
    for (const auto &c : cases) {
        asked.clear();
        set(Chains::Ethereum, 3000, c.ethBalance);
        outputs = {{"ETH.ETH", c.ethOut}};
        const auto found = search(Chains::Bitcoin, QStringLiteral("0.01"));
        SCOPED_TRACE(std::to_string(c.ethBalance) + " " + c.ethOut);
        EXPECT_EQ(found.has_value(), c.found);
        if (*c.requested) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].amount, c.requested);
            EXPECT_EQ(asked[0].from, "ETH.ETH");
        } else {
            EXPECT_TRUE(asked.empty());
        }
        if (found) {
            EXPECT_EQ(found->chain(), Chains::Ethereum);
            EXPECT_EQ(found->provider(), SwapProviders::Thor);
            EXPECT_EQ(found->tokenAmount(), QStringLiteral("0.2"));
            EXPECT_DOUBLE_EQ(found->amountOut(), std::stod(c.ethOut) / 1e8);
        }
    }
    // The amount to swap is rounded to 5 places, halves away from zero: 600 / 7 = 85.714285...
    set(Chains::Ethereum, 0, 0);
    set(Chains::Litecoin, 7, 100);
    outputs = {{"LTC.LTC", "1000000"}};
    const auto ltc = search(Chains::Bitcoin, QStringLiteral("0.01"));
    ASSERT_TRUE(ltc);
    EXPECT_EQ(ltc->tokenAmount(), QStringLiteral("85.71429"));

    // Weighed in base units: 1 wei short of the 630 mark is not funded, though its figure reads 0.21.
    set(Chains::Litecoin, 0, 0);
    set(Chains::Ethereum, 3000, 0);
    for (const auto &r : state.supportedChains())
        if (r->id() == Chains::Ethereum)
            r->setConversion(1e18);
    for (const auto &a : wallet->accounts())
        if (a->chain() == Chains::Ethereum)
            a->setExactBalance(QStringLiteral("209999999999999999"), 0.21);
    outputs = {{"ETH.ETH", "1000000"}};
    asked.clear();
    EXPECT_FALSE(search(Chains::Bitcoin, QStringLiteral("0.01")));
    EXPECT_TRUE(asked.empty());
    // The wanted amount keeps every digit: 0.010000000000000001 BTC is worth more than 630 / 1.05.
    for (const auto &a : wallet->accounts())
        if (a->chain() == Chains::Ethereum)
            a->setExactBalance(QStringLiteral("210000000000000000"), 0.21);
    EXPECT_FALSE(search(Chains::Bitcoin, QStringLiteral("0.010000000000000001")));
    EXPECT_TRUE(search(Chains::Bitcoin, QStringLiteral("0.01")));
}

TEST_F(SwapToSendTest, AffiliateMarkPricesAndPreference)
{
    // Wanted LTC priced 1 against USDC priced 1: 49.99 is below the 50 mark, 50 is on it.
    set(Chains::Litecoin, 1, 0);
    set(Chains::Ethereum, 3000, 1);
    for (const auto &[amount, out, bps] : {std::tuple{"49.99", "4999000000", "0"}, std::tuple{"50", "5000000000", "30"}}) {
        asked.clear();
        outputs = {{"ETH.ETH", out}};
        ASSERT_TRUE(search(Chains::Litecoin, QString::fromLatin1(amount))) << amount;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].affiliate, bps) << amount;
    }

    // No price for the wanted asset, or a funded asset priced 0: no quote for 0 or NaN, no candidate.
    asked.clear();
    set(Chains::Litecoin, 0, 0);
    EXPECT_FALSE(search(Chains::Litecoin, QStringLiteral("1")));
    set(Chains::Litecoin, 1, 0);
    set(Chains::Ethereum, 0, 1000);
    EXPECT_FALSE(search(Chains::Litecoin, QStringLiteral("1")));
    EXPECT_TRUE(asked.empty());

    // Two candidates: the wallet's default output asset wins over a closer one; without settings
    // the default is Bitcoin, not among them, so the closest wins.
    set(Chains::Bitcoin, 60000, 0);
    set(Chains::Ethereum, 3000, 1);
    set(Chains::Dash, 30, 100);
    outputs = {{"ETH.ETH", "1000000"}, {"DASH.DASH", "960000"}};
    EXPECT_EQ(search(Chains::Bitcoin, QStringLiteral("0.01"))->chain(), Chains::Ethereum);
    auto settings = std::make_shared<ConfigDataStruct>();
    settings->setDefaultOutputCrypto(Chains::Dash);
    wallet->setSettings(settings);
    EXPECT_EQ(search(Chains::Bitcoin, QStringLiteral("0.01"))->chain(), Chains::Dash);

    // The halt flags were checked once per search; a locked wallet checks and asks nothing.
    const auto checks = statusRequests();
    EXPECT_GT(checks, 0u);
    asked.clear();
    state.setIsUnlocked(false);
    EXPECT_FALSE(search(Chains::Bitcoin, QStringLiteral("0.01")));
    EXPECT_EQ(statusRequests(), checks);
    EXPECT_TRUE(asked.empty());
}

TEST_F(SwapToSendTest, FlowShowsTheDialogsAndOpensTheRouteForTheWidth)
{
    set(Chains::Bitcoin, 60000, 0);
    set(Chains::Ethereum, 3000, 1);
    outputs = {{"ETH.ETH", "1000000"}};

    ui.width = 1280;
    await(trySwapToSend(&state, &ui, QStringLiteral("bc1qpayee"), Chains::Bitcoin, QStringLiteral("0.01")));
    ASSERT_EQ(ui.dialogs.size(), 1);
    EXPECT_EQ(ui.dialogs[0], "Swap to send: You don't have enough BTC but you can swap your ETH to complete this "
                             "transaction. [Go to swap|Cancel]");
    ASSERT_EQ(ui.pushed.size(), 1);
    EXPECT_EQ(ui.pushed[0].first, "SwapDesktop");
    const SwapUiContext::QueryParams desktop{{"initialAsset", "Ethereum"},
                                             {"initialToAsset", "Bitcoin"},
                                             {"initialTokenAmount", "0.2"},
                                             {"initialOtherAddress", "bc1qpayee"},
                                             {"initialSwapProvider", "Thor"}};
    EXPECT_EQ(ui.pushed[0].second, desktop);

    ui.width = 767; // the phone route up to 767
    await(trySwapToSend(&state, &ui, QStringLiteral("bc1qpayee"), Chains::Bitcoin, QStringLiteral("0.01")));
    ASSERT_EQ(ui.pushed.size(), 2);
    EXPECT_EQ(ui.pushed[1].first, "Swap");
    const SwapUiContext::QueryParams phone{{"initialOtherAddress", "bc1qpayee"},
                                           {"initialTokenAmount", "0.2"},
                                           {"initialFromToken", "Ethereum"},
                                           {"initialToToken", "Bitcoin"},
                                           {"initialSwapProvider", "Thor"}};
    EXPECT_EQ(ui.pushed[1].second, phone);

    // Cancelled or dismissed: no navigation.
    for (auto answer : {std::optional<bool>(false), std::optional<bool>()}) {
        ui.confirmAnswer = answer;
        await(trySwapToSend(&state, &ui, QStringLiteral("bc1qpayee"), Chains::Bitcoin, QStringLiteral("0.01")));
    }
    EXPECT_EQ(ui.pushed.size(), 2);

    // Nothing found: the "Balance" dialog.
    ui.dialogs.clear();
    outputs.clear();
    await(trySwapToSend(&state, &ui, QStringLiteral("bc1qpayee"), Chains::Bitcoin, QStringLiteral("0.01")));
    EXPECT_EQ(ui.dialogs, QStringList{"Balance: Not enough balance to make this transaction."});

    // A failure of the search (no USDC record) ends in an error toast, with no dialog or route.
    ui.dialogs.clear();
    auto chains = state.supportedChains();
    chains.erase(std::remove_if(chains.begin(), chains.end(), [](const auto &r) { return r->id() == Chains::USDC; }),
                 chains.end());
    state.setSupportedChains(chains);
    await(trySwapToSend(&state, &ui, QStringLiteral("bc1qpayee"), Chains::Bitcoin, QStringLiteral("0.01")));
    EXPECT_TRUE(ui.dialogs.isEmpty());
    EXPECT_EQ(ui.pushed.size(), 2);
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_TRUE(toasts.shown[0].toast.showErrorIcon);
    EXPECT_FALSE(toasts.shown[0].toast.description.isEmpty());
}

} // namespace
