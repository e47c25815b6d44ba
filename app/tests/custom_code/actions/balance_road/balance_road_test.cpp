// Every chain the application lists, its balance served by a loopback double of its family in that
// family's own answer form, read through the real balance refresh and followed to the figure on the
// phone home and the coin details and to every amount shortcut and balance check of the send and
// swap pages. Each funded account holds 99999999999999999 base units: the nearest double of that
// balance lies one unit above it, so any figure taken from the double instead of the chain's answer
// writes one unit too many.

#include "../../../log_capture.h"
#include "screen_fixture.h"
#include "toast_lines.h"

#include "app_state.h"
#include "backend/api_requests/api_manager.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/update_balances.h"
#include "pages/home/home_services.h"
#include "pages/send/entry/send_entry_services.h"
#include "pages/send/send_services.h"
#include "pages/swap/desktop/swap_desktop_services.h"
#include "pages/swap/swap_services.h"
#include "platform/deployment.h"

#include <chainlib/chains/cosmos/cosmos_specs.h>
#include <chainlib/encoding.h>
#include <chainlib/units.h>
#include <doubles/http_double.h>
#include <doubles/test_keys.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using chainlib::Json;
using chainlib::test::HttpDouble;
using chainlib::test::RawReply;
using chainlib::test::RecordedRequest;
using chainlib::test::Reply;

const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const char kProjectId[] = "mainnetTableProjectId";
const char kFunded[] = "99999999999999999";

// Every chain the application lists, one row each.
const Chains kListed[] = {Chains::Bitcoin,  Chains::Litecoin, Chains::Dash,  Chains::Ethereum, Chains::USDT,
                          Chains::Arbitrum, Chains::ArbitrumEth, Chains::USDC, Chains::Binance, Chains::Solana,
                          Chains::Cardano,  Chains::Rune,     Chains::Cacao, Chains::Maya,     Chains::Kuji,
                          Chains::USK};

// What the screens must show and write for 99999999999999999 base units of an asset with that many
// decimals, written out by hand from decimal arithmetic: the figure (the balance's double at 5
// decimals), one base unit above the balance, the balance itself, its half and fifth cut toward zero
// at the asset's decimals, and the same cut at 5 decimals.
struct Expected
{
    int decimals;
    const char *shown, *above, *all, *half, *fifth, *max5, *half5, *fifth5;
};
const Expected kExpected[] = {
    {18, "0.1", "0.1", "0.099999999999999999", "0.049999999999999999", "0.019999999999999999", "0.09999", "0.04999",
     "0.01999"},
    {10, "10000000.0", "10000000", "9999999.9999999999", "4999999.9999999999", "1999999.9999999999", "9999999.99999",
     "4999999.99999", "1999999.99999"},
    {9, "100000000.0", "100000000", "99999999.999999999", "49999999.999999999", "19999999.999999999", "99999999.99999",
     "49999999.99999", "19999999.99999"},
    {8, "1000000000.0", "1000000000", "999999999.99999999", "499999999.99999999", "199999999.99999999",
     "999999999.99999", "499999999.99999", "199999999.99999"},
    {6, "100000000000.0", "100000000000", "99999999999.999999", "49999999999.999999", "19999999999.999999",
     "99999999999.99999", "49999999999.99999", "19999999999.99999"},
    {4, "10000000000000.0", "10000000000000", "9999999999999.9999", "4999999999999.9999", "1999999999999.9999",
     "9999999999999.9999", "4999999999999.9999", "1999999999999.9999"},
};

const Expected &expectedFor(const ChainDataStruct &chain)
{
    const auto decimals = amounttext::decimalsOfFactor(chain.conversion());
    for (const Expected &e : kExpected)
        if (decimals == e.decimals)
            return e;
    throw std::runtime_error("no expected figures for the decimals of " + enumName(*chain.id()).toStdString());
}

// ---- the offered chains, as the backend's seed lists them ------------------------------------

QString seedStatement(const QString &sql, const QString &table)
{
    const qsizetype from = sql.indexOf(QStringLiteral("insert into public.%1 (").arg(table));
    return from < 0 ? QString() : sql.mid(from, sql.indexOf(QLatin1Char(';'), from) - from);
}

QList<QRegularExpressionMatch> rowsOf(const QString &statement, const char *pattern)
{
    QList<QRegularExpressionMatch> rows;
    const QRegularExpression row(QString::fromLatin1(pattern));
    for (auto it = row.globalMatch(statement); it.hasNext();)
        rows << it.next();
    return rows;
}

// Every chain record of the seed: the application lists exactly these.
QList<ChainDataStructPtr> seededChains()
{
    QFile file(QStringLiteral(PELKO_SEED_SQL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString sql = QString::fromUtf8(file.readAll());
    QMap<QString, double> conversions; // token id -> factor
    for (const auto &m : rowsOf(seedStatement(sql, QStringLiteral("tokens")), R"(\((\d+), '[^']*', (\d+)\))"))
        conversions[m.captured(1)] = m.captured(2).toDouble();
    QMap<QString, SwapProviders> providers; // swap_providers id -> provider
    for (const auto &m : rowsOf(seedStatement(sql, QStringLiteral("app_swap_provider")), R"(\(\d+, '([^']*)', '[^']*', (\d+)\))"))
        providers[m.captured(2)] = *deserializeEnum<SwapProviders>(m.captured(1));
    QMap<QString, QList<SwapProviderDataStructPtr>> providerEntries; // token id -> entries
    for (const auto &m : rowsOf(seedStatement(sql, QStringLiteral("token_swap_provider")),
                                R"(\((\d+), (\d+), (\d+), (?:null|'[^']*')\))")) {
        auto entry = std::make_shared<SwapProviderDataStruct>();
        entry->setSwapProvider(providers.value(m.captured(2))).setIsAvailable(true).setConversion(m.captured(3).toLongLong());
        providerEntries[m.captured(1)] << entry;
    }
    // (id, internal id, token id, name, logo, abbreviation, factory, indexer id, scanner prefix,
    //  default quote address, share id, colour, parent, fee token)
    const auto rows = rowsOf(seedStatement(sql, QStringLiteral("app_token")),
                             R"(\((\d+), '([^']*)', (\d+), '([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)',\s*)"
                             R"('[^']*', (?:null|'[^']*'), '[^']*', '[^']*', (null|\d+), (null|\d+)\))");
    QMap<QString, Chains> ids;
    for (const auto &m : rows)
        ids[m.captured(1)] = *deserializeEnum<Chains>(m.captured(2));
    QList<ChainDataStructPtr> chains;
    for (const auto &m : rows) {
        auto c = std::make_shared<ChainDataStruct>();
        c->setId(ids[m.captured(1)]).setName(m.captured(4)).setLogo(m.captured(5)).setAbbreviation(m.captured(6));
        c->setFactoryName(m.captured(7)).setIndexerID(m.captured(8)).setConversion(conversions.value(m.captured(3)));
        c->setSwapProviders(providerEntries.value(m.captured(3)));
        if (m.captured(9) != QLatin1String("null"))
            c->setParent(ids.value(m.captured(9)));
        if (m.captured(10) != QLatin1String("null"))
            c->setFeeToken(ids.value(m.captured(10)));
        chains << c;
    }
    return chains;
}

// ---- one loopback double for the nodes and indexers of every family ----------------------------

std::string hexQuantity(const std::string &baseUnits)
{
    return chainlib::toHexQuantity(chainlib::parseInteger(baseUnits));
}

std::string word(const std::string &baseUnits)
{
    return "0x" + chainlib::toHex(chainlib::toBigEndian(chainlib::parseInteger(baseUnits), 32));
}

// Each family's node or indexer, answering the balance of every account in its own form: the
// Bitcoin indexer a JSON integer, the EVM nodes hex quantities and ABI words, the Solana node a JSON
// integer, the Cosmos nodes decimal texts in a list of denominations, the Cardano indexer the sums
// of received and sent units (from which the library writes the standard number text).
class FamilyNodes
{
public:
    FamilyNodes()
    {
        for (const char *path : {"/eth", "/arb", "/bsc"}) {
            const std::string network = path;
            m_node.jsonRpc(path, {{"eth_getBalance",
                                   [this, network](const Json &) {
                                       return Json(hexQuantity(served(network + ":native")));
                                   }},
                                  {"eth_call", [this, network](const Json &params) {
                                       std::string to = params.at(0).at("to").get<std::string>();
                                       std::transform(to.begin(), to.end(), to.begin(),
                                                      [](unsigned char c) { return char(std::tolower(c)); });
                                       return Json(word(served(network + ":" + to)));
                                   }}});
        }
        m_node.jsonRpc("/sol", {{"getBalance", [this](const Json &) {
                                    return Json{{"context", {{"slot", 1}}},
                                                {"value", std::stoull(served("sol"))}};
                                }}});
    }

    std::string url() const { return m_node.url(); }

    // Serves `baseUnits` for the account of `chain` at `address`.
    void serve(Chains chain, const QString &address, const std::string &baseUnits)
    {
        const std::string a = address.toStdString();
        std::lock_guard lock(m_mutex);
        switch (chain) {
        case Chains::Bitcoin:
        case Chains::Litecoin:
        case Chains::Dash: {
            const std::string name = chain == Chains::Bitcoin ? "btc" : chain == Chains::Litecoin ? "ltc" : "dash";
            // A JSON integer, never a text: exactly as the indexer writes it.
            rest("/v1/" + name + "/main/addrs/" + a + "/balance",
                 R"({"address":")" + a + R"(","total_received":)" + baseUnits + R"(,"total_sent":0,"balance":)" + baseUnits
                     + R"(,"unconfirmed_balance":0,"final_balance":)" + baseUnits + R"(,"n_tx":1})");
            break;
        }
        case Chains::Ethereum: m_served["/eth:native"] = baseUnits; break;
        case Chains::ArbitrumEth: m_served["/arb:native"] = baseUnits; break;
        case Chains::Binance: m_served["/bsc:native"] = baseUnits; break;
        case Chains::USDT: m_served["/eth:0xdac17f958d2ee523a2206206994597c13d831ec7"] = baseUnits; break;
        case Chains::Arbitrum: m_served["/arb:0x912ce59144191c1204e64559fe8253a0e49e6548"] = baseUnits; break;
        case Chains::USDC: m_served["/arb:0xaf88d065e77c8cc2239327c5edb3a432268e5831"] = baseUnits; break;
        case Chains::Solana: m_served["sol"] = baseUnits; break;
        case Chains::Cacao: denom("/maya", a, "cacao", baseUnits); break;
        case Chains::Maya: denom("/maya", a, "maya", baseUnits); break;
        case Chains::Rune: denom("/thor", a, "rune", baseUnits); break;
        case Chains::Kuji: denom("/kujira", a, "ukuji", baseUnits); break;
        case Chains::USK: denom("/kujira", a, chainlib::cosmos::kUskDenom, baseUnits); break;
        case Chains::Cardano: {
            // A native token and an earlier payment beside the lovelace: only lovelace counts.
            const std::string received = chainlib::toDecimalString(chainlib::parseInteger(baseUnits) + 5000000);
            rest("/cardano/addresses/" + a + "/total",
                 R"({"address":")" + a + R"(","received_sum":[{"unit":"lovelace","quantity":")" + received
                     + R"("},{"unit":"b0d07d45fe9514f80213f4020e5a61241458be626841cde717cb38a74e6f6d696e6565","quantity":"12"}],)"
                     + R"("sent_sum":[{"unit":"lovelace","quantity":"5000000"}],"tx_count":3})");
            break;
        }
        }
    }

    // Every answer fails with a server error from now on.
    void goDown() { m_down = true; }
    // Cardano requests that did not carry the deployment's project id.
    int unauthorisedCardanoReads() const { return m_unauthorised; }

private:
    std::string served(const std::string &key)
    {
        if (m_down)
            throw RawReply{Reply{503, "down"}};
        std::lock_guard lock(m_mutex);
        const auto it = m_served.find(key);
        return it == m_served.end() ? std::string("0") : it->second;
    }

    void rest(const std::string &path, std::string body)
    {
        m_node.handle("GET", path, [this, body](const RecordedRequest &request) {
            if (request.path.rfind("/cardano/", 0) == 0 && request.header("project_id") != kProjectId)
                ++m_unauthorised;
            return m_down ? Reply{503, "down"} : Reply{200, body};
        });
    }

    // The Cosmos bank answer of the address: every denomination served so far, after one the
    // wallet does not hold.
    void denom(const std::string &node, const std::string &address, const std::string &denomination,
               const std::string &baseUnits)
    {
        auto &list = m_denoms[node + address];
        list[denomination] = baseUnits;
        Json balances = Json::array({Json{{"denom", "ibc/27394FB092D2ECCD56123C74F36E4C1F926001CEADA9CA97EA622B25F41E5EB2"},
                                          {"amount", "5"}}});
        for (const auto &[name, amount] : list)
            balances.push_back(Json{{"denom", name}, {"amount", amount}});
        rest(node + "/cosmos/bank/v1beta1/balances/" + address,
             Json{{"balances", balances}, {"pagination", {{"next_key", nullptr}, {"total", std::to_string(balances.size())}}}}.dump());
    }

    HttpDouble m_node;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_served;
    std::map<std::string, std::map<std::string, std::string>> m_denoms;
    std::atomic<bool> m_down{false};
    std::atomic<int> m_unauthorised{0};
};

// ---- the fixture -----------------------------------------------------------------------------

class BalanceRoad : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        coins = seededChains();
        ASSERT_EQ(coins.size(), 16) << "the seed's chains were not read";
        state->setSupportedChains(coins);
        state->setIsUpdatingBalances(false);
        state->setSelectedChain(nullptr);
        state->setHideBalance(false);
        state->setFavoriteTokens({});

        const QString base = QString::fromStdString(nodes.url());
        pelko::Deployment deployment;
        const std::pair<const char *, QString> settings[] = {
            {"ethereumRpcUrl", base + "/eth"},
            {"arbitrumRpcUrl", base + "/arb"},
            {"bscRpcUrl", base + "/bsc"},
            {"solanaRpcUrl", base + "/sol"},
            {"bitcoinIndexerUrl", base + "/v1/#chainName#/main"},
            {"mayaNodeUrl", base + "/maya"},
            {"thorchainNodeUrl", base + "/thor"},
            {"kujiraNodeUrl", base + "/kujira"},
            {"cardanoIndexerUrl", base + "/cardano"},
            {"cardanoProjectId", QString::fromLatin1(kProjectId)},
            {"quickNodePrivate", QString::fromStdString(chainlib::test::rsaTestKey().privatePkcs8Pem)},
            {"priceApiKey", QStringLiteral("CG-tablekeytablekeytablekey")},
        };
        for (const auto &[name, value] : settings)
            deployment.set(QString::fromLatin1(name), value);
        state->applyDeployment(deployment);
        pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(deployment));
        CoinDataGroup::setHost(QString::fromStdString(market.url()));
        Json markets = Json::array();
        for (const auto &c : coins)
            markets.push_back({{"id", c->indexerID().toStdString()}, {"current_price", 2.0},
                               {"price_change_percentage_24h", 1.0}, {"total_volume", 10.0}, {"market_cap", 100.0}});
        market.reply("GET", "/api/v3/coins/markets", Reply::json(markets));

        auto accounts = QCoro::waitFor(pelko::services::importWalletFromMnemonic(state, kPhrase));
        ASSERT_EQ(accounts.size(), coins.size());
        wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("Main")).setAccounts(accounts);
        useWallet(wallet);
        state->setIsUnlocked(true);
        installScreenServices();
        ToastOverlayModel::instance()->clear();
    }

    void TearDown() override
    {
        harness.reset();
        HomeServices::current() = HomeServices{};
        SwapServices::current() = SwapServices{};
        SwapDesktopServices::current() = SwapDesktopServices{};
        SendEntryServices::current() = SendEntryServices{};
        SendServices::current() = SendServices{};
        ApiManager::instance().setNetwork(nullptr);
        CoinDataGroup::setHost(pelko::Deployment().marketDataUrl());
        pelko::services::ChainGateway::configure({});
        ToastOverlayModel::instance()->clear();
        ScreenFixture::TearDown();
    }

    // The screens reach nothing but the family doubles: prices, charts and history answer at once,
    // quotes with none. Balance reads stay the application's own.
    void installScreenServices()
    {
        auto &home = HomeServices::current();
        home = HomeServices{};
        home.getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> { co_return; };
        home.updateAllBalances = []() -> QCoro::Task<> { co_return; };
        home.getPriceChartData = [](ChainDataStruct, int) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
            co_return QList<PriceChartDataStructPtr>{};
        };
        home.getTransactionsFromChain = [](pelko::services::AsyncCallback callback, Chains) -> QCoro::Task<> {
            co_await callback();
        };
        auto &swap = SwapServices::current();
        swap = SwapServices{};
        swap.getSwapQuotes = [](ChainDataStruct, ChainDataStruct, bool, QString, std::optional<QString>,
                                std::optional<QString>) -> QCoro::Task<QList<SwapQuoteStructPtr>> {
            co_return QList<SwapQuoteStructPtr>{};
        };
        swap.updateSwapProvidersStatuses = []() -> QCoro::Task<> { co_return; };
        auto &desktop = SwapDesktopServices::current();
        desktop = SwapDesktopServices{};
        desktop.updateAllBalances = []() -> QCoro::Task<> { co_return; };
        SendEntryServices::current() = SendEntryServices{};
        SendServices::current() = SendServices{};
    }

    AccountStructPtr accountOn(Chains chain) const { return getAccountFromCurrentWallet(chain, wallet); }

    // Every account funded, or every account empty, as each family answers.
    void serveEvery(const std::string &baseUnits)
    {
        for (const auto &a : wallet->accounts())
            nodes.serve(*a->chain(), a->address(), baseUnits);
    }

    // The refresh the screens run: prices, every balance, the fiat total, one report of failures.
    void refresh()
    {
        LogCapture log;
        QCoro::waitFor(pelko::services::updateAllBalances(state));
        refreshLog = log.lines();
    }

    QStringList couldNotRead() const
    {
        QStringList out;
        for (const QString &line : refreshLog + shownToasts())
            if (line.contains(QStringLiteral("Couldn't read")))
                out << line;
        return out;
    }

    // ---- the screens ----

    QString homeFigure(Chains chain)
    {
        QQuickItem *row = ui().find(QStringLiteral("homeRow_") + enumName(chain));
        return row ? ui().textIn(row, QStringLiteral("assetBalance")) : QStringLiteral("<no row>");
    }

    void openPhoneHome()
    {
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Home"), 390, 844));
        ASSERT_TRUE(ui().settleFor(QStringLiteral("homeRows")));
    }

    void push(Chains chain, const QString &route, const QString &shownItem)
    {
        state->setSelectedChain(getSupportedChainfromId(chain, coins));
        CVRouter::instance()->pushNamed(route);
        ASSERT_TRUE(ui().settleFor(shownItem)) << route.toStdString();
    }

    // Empties the amount field, presses the shortcut and reads what it wrote (after any read of the
    // balance it waited for).
    QString pressShortcut(const QString &button)
    {
        typeAmount(QString());
        EXPECT_TRUE(ui().click(button)) << button.toStdString();
        ui().settleUntil([&] { return !ui().text(QStringLiteral("amountField")).isEmpty(); });
        return ui().text(QStringLiteral("amountField"));
    }

    void typeAmount(const QString &text)
    {
        EXPECT_TRUE(ui().type(QStringLiteral("amountField"), text));
        ui().advance(100);
        ui().processEvents();
    }

    // The swap page of the layout with the chain as its input, once it shows the balance `figure`;
    // the shortcuts' writes, in order.
    QStringList swapShortcuts(const ChainDataStruct &chain, const QString &figure, bool desktop)
    {
        harness.reset();
        const QString name = enumName(*chain.id());
        const QString address = desktop ? QStringLiteral("/swapDesktop?initialAsset=") + name
                                        : QStringLiteral("/swap?initialFromToken=") + name;
        const QString shown = QStringLiteral("Balance: ") + figure + QLatin1Char(' ') + chain.abbreviation();
        if (!ui().mountRoute(address, desktop ? 1280 : 390, desktop ? 800 : 844)
            || !ui().settleUntil([&] { return ui().text(QStringLiteral("swapFromBalance")) == shown; }))
            return {QStringLiteral("<the swap page shows \"%1\">").arg(ui().text(QStringLiteral("swapFromBalance")))};
        const auto amount = [this] {
            QQuickItem *field = ui().find(QStringLiteral("swapAmountField"));
            return field ? field->property("text").toString() : QString();
        };
        QStringList written;
        for (const char *share : {"swapShare100", "swapShare50", "swapShare20"}) {
            const QString before = amount();
            if (!ui().press(QString::fromLatin1(share)))
                ui().click(QString::fromLatin1(share));
            ui().settleUntil([&] { return amount() != before; }, 5000);
            written << amount();
        }
        return written;
    }

    bool canSwapFrom(const ChainDataStruct &chain) const
    {
        return !chain.swapProviders().isEmpty();
    }

    FamilyNodes nodes;
    HttpDouble market;
    WalletStructPtr wallet;
    QStringList refreshLog;
};

// ---- the table: one row per chain the application lists --------------------------------------

class FundedAccount : public BalanceRoad, public ::testing::WithParamInterface<Chains>
{
};

TEST_P(FundedAccount, ReachesEveryScreenAndShortcutToTheBaseUnit)
{
    const Chains id = GetParam();
    const ChainDataStructPtr chain = getSupportedChainfromId(id, coins);
    ASSERT_TRUE(chain) << "not listed";
    const Expected &e = expectedFor(*chain);
    serveEvery(kFunded);

    refresh();
    EXPECT_EQ(couldNotRead(), QStringList());
    EXPECT_EQ(accountOn(id)->balanceBaseUnits(), QString::fromLatin1(kFunded));
    EXPECT_EQ(exactBalance(accountOn(id).get(), *chain), QString::fromLatin1(e.all));
    EXPECT_EQ(nodes.unauthorisedCardanoReads(), 0);

    // The figure: the home row and the coin details.
    openPhoneHome();
    EXPECT_EQ(homeFigure(id), QString::fromLatin1(e.shown));
    push(id, QStringLiteral("CoinDetails"), QStringLiteral("coinLargeBalance"));
    EXPECT_EQ(ui().text(QStringLiteral("coinLargeBalance")),
              QString::fromLatin1(e.shown) + QLatin1Char(' ') + chain->abbreviation());

    // The send page: every shortcut, and the balance weighed to the base unit.
    push(id, QStringLiteral("EnterTokenAmount"), QStringLiteral("amountField"));
    EXPECT_EQ(pressShortcut(QStringLiteral("shortcut100%")), QString::fromLatin1(e.all));
    EXPECT_EQ(ui().text(QStringLiteral("warningText")), QString());
    EXPECT_TRUE(ui().actionEnabled(QStringLiteral("amountContinue")));
    EXPECT_EQ(pressShortcut(QStringLiteral("shortcut50%")), QString::fromLatin1(e.half));
    EXPECT_EQ(pressShortcut(QStringLiteral("shortcut20%")), QString::fromLatin1(e.fifth));
    EXPECT_EQ(pressShortcut(QStringLiteral("maxShortcut")), QString::fromLatin1(e.max5));
    typeAmount(QString::fromLatin1(e.above));
    EXPECT_EQ(ui().text(QStringLiteral("warningText")), QStringLiteral("Amount is greater than balance"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("amountContinue")));

    // The swap pages of both layouts, where the chain can be sold.
    if (!canSwapFrom(*chain))
        return;
    // Their balance says what can be swapped: the balance cut at 5 decimals, never the figure above it.
    EXPECT_EQ(swapShortcuts(*chain, e.max5, false), (QStringList{e.all, e.half, e.fifth}));
    EXPECT_EQ(swapShortcuts(*chain, e.max5, true), (QStringList{e.all, e.half5, e.fifth5}));
    EXPECT_EQ(couldNotRead(), QStringList()) << "the pages' own reads";
}

INSTANTIATE_TEST_SUITE_P(EveryListedChain, FundedAccount, ::testing::ValuesIn(kListed),
                         [](const ::testing::TestParamInfo<Chains> &info) { return enumName(info.param).toStdString(); });

TEST_F(BalanceRoad, TheTableHoldsEveryChainTheApplicationLists)
{
    QList<Chains> listed;
    for (const auto &c : coins)
        listed << *c->id();
    QList<Chains> rows(std::begin(kListed), std::end(kListed));
    std::sort(listed.begin(), listed.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, listed);
}

// The second row of every family: nothing held reads 0, and nothing says it could not be read.
TEST_F(BalanceRoad, AnEmptyAccountOfEveryFamilyReadsZero)
{
    // Read once funded, so an unread 0 could not pass for a new one.
    serveEvery(kFunded);
    refresh();
    serveEvery("0");
    refresh();
    EXPECT_EQ(couldNotRead(), QStringList());
    openPhoneHome();
    for (const auto &a : wallet->accounts()) {
        SCOPED_TRACE(enumName(*a->chain()).toStdString());
        EXPECT_EQ(a->balanceBaseUnits(), QStringLiteral("0"));
        EXPECT_EQ(a->balance(), 0.0);
        EXPECT_EQ(homeFigure(*a->chain()), QStringLiteral("0.0"));
    }
}

// ---- an account stored before balances kept their base units ----------------------------------

TEST_F(BalanceRoad, AnAccountStoredWithoutBaseUnitsIsReadAgainBeforeAShortcutUsesIt)
{
    serveEvery(kFunded);
    // As an earlier version stored it: the double alone, whose digits read 0.1 ETH.
    accountOn(Chains::Ethereum)->setBalance(0.1);
    accountOn(Chains::Bitcoin)->setBalance(1e9);
    openPhoneHome();
    push(Chains::Ethereum, QStringLiteral("EnterTokenAmount"), QStringLiteral("amountField"));
    EXPECT_EQ(pressShortcut(QStringLiteral("shortcut100%")), QStringLiteral("0.099999999999999999"));
    EXPECT_EQ(accountOn(Chains::Ethereum)->balanceBaseUnits(), QString::fromLatin1(kFunded));

    EXPECT_EQ(swapShortcuts(*getSupportedChainfromId(Chains::Bitcoin, coins), QStringLiteral("999999999.99999"), false).value(0),
              QStringLiteral("999999999.99999999"));
    EXPECT_EQ(accountOn(Chains::Bitcoin)->balanceBaseUnits(), QString::fromLatin1(kFunded));
}

TEST_F(BalanceRoad, UntilItCanBeReadNoShortcutWritesMoreThanTheFigureShown)
{
    nodes.goDown();
    // Shown as 0.12345 ETH; its double's digits read 0.1234549.
    accountOn(Chains::Ethereum)->setBalance(0.1234549);
    openPhoneHome();
    EXPECT_EQ(homeFigure(Chains::Ethereum), QStringLiteral("0.12345"));
    push(Chains::Ethereum, QStringLiteral("EnterTokenAmount"), QStringLiteral("amountField"));
    for (const char *shortcut : {"shortcut100%", "maxShortcut"})
        EXPECT_EQ(pressShortcut(QString::fromLatin1(shortcut)), QStringLiteral("0.12345")) << shortcut;
    EXPECT_EQ(accountOn(Chains::Ethereum)->balanceBaseUnits(), std::nullopt);
    typeAmount(QStringLiteral("0.1234549"));
    EXPECT_EQ(ui().text(QStringLiteral("warningText")), QStringLiteral("Amount is greater than balance"));
}

} // namespace
