// What a held payment pays decides what becomes of it. A swap's sale to a liquidity network's
// vault that no node shows is posted again only while the network, read from its own node's
// /inbound_addresses (in the form THORChain and Maya answer), still lists that vault for its chain
// with trading open and its quote has not expired; otherwise it is never posted again, and the user
// is told once why. A payment the network took but failed is told once and listed as not sent with
// its fee. A hold past its depth whose proof is still moving goes on being looked up in the
// background until its outcome is known. Every word names a swap as the user saw it, never by the
// vault it pays.

#include "payment_network.h"

#include "app_state.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_service.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "managers/toast_service.h"
#include "payments/held_at_start.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"
#include "payments/proof_search.h"

#include "doubles/http_double.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <tuple>

using namespace pelko::services;
using chainlib::test::HttpDouble;
using chainlib::test::Reply;
using pelko::test::await;
using pelko::test::Family;
using pelko::test::kPhrase;
using pelko::test::PaymentNetwork;
using pelko::test::paymentCoin;

namespace {

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kDay = 24 * 60 * kMinute;

const char *kBtcVault = "bc1qvault0000000000000000000000000000btc";
const char *kEthVault = "0x90f79bf6eb2c4f870365e785982e1f101e93b906";
const char *kEthRouter = "0xD37BbE5744D730a1d98d8DC97c42F0Ca46aD7146";

// One entry of /inbound_addresses as the networks write it.
chainlib::Json vaultEntry(const std::string &chain, const std::string &address, const std::string &router = "")
{
    chainlib::Json e = {{"chain", chain},
                        {"pub_key", "thorpub1addwnpepqvr7gpfk3rlz7md37xqpk0v4k9c6gu4334emcpnwhd05523e8ph272fmr6v"},
                        {"address", address},
                        {"halted", false},
                        {"global_trading_paused", false},
                        {"chain_trading_paused", false},
                        {"chain_lp_actions_paused", false},
                        {"gas_rate", "30"},
                        {"gas_rate_units", chain == "BTC" ? "satsperbyte" : "gwei"},
                        {"outbound_tx_size", "80000"},
                        {"outbound_fee", "4800000"},
                        {"dust_threshold", "0"}};
    if (!router.empty())
        e["router"] = router;
    return e;
}

chainlib::Json standardVaults()
{
    return chainlib::Json::array({vaultEntry("BTC", kBtcVault), vaultEntry("ETH", kEthVault, kEthRouter),
                                  vaultEntry("LTC", "ltc1qvault000000000000000000000000000ltc")});
}

struct Seller
{
    const char *name;
    Family family;
    Chains sold;
    Chains bought;
    std::string sender;
    const char *chain; // as the vault list names it
    const char *vault;
};
const Seller kSellers[] = {
    {"Bitcoin", Family::bitcoin, Chains::Bitcoin, Chains::Ethereum, "bc1qsender", "BTC", kBtcVault},
    {"EVM", Family::evm, Chains::Ethereum, Chains::Bitcoin, "0xAbCdEf0000000000000000000000000000000003", "ETH",
     kEthVault},
};

class HeldSwapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelko::test::installFamilyChains(net, {"bitcoin", "ethereum", "usdt", "thor", "solana"});
        pelko::ToastService::install(&toasts);
        for (const char *prefix : {"/thorchain", "/mayachain"})
            node.handle("GET", std::string(prefix) + "/inbound_addresses", [this](const chainlib::test::RecordedRequest &) {
                std::lock_guard lock(net.mutex);
                return vaultsAnswer;
            });
        chainlib::ChainSettings s;
        s.values["swaps.thorNodeUrl"] = node.url();
        s.values["swaps.mayaNodeUrl"] = node.url();
        ChainGateway::configure(s);
        setSwapMaker([this](chainlib::SwapperType, const chainlib::MakeSwapParams &p) { return provide(p); });
        ProofSearch::setScheduler([this](std::chrono::milliseconds after, std::function<void()> run) {
            scheduledAfter.push_back(after);
            steps.push_back(std::move(run));
        });
        restart();
    }
    void TearDown() override
    {
        if (state)
            await(state->flushWrites());
        ProofSearch::setScheduler(nullptr);
        setSwapMaker(nullptr);
        ChainGateway::configure({});
        pelko::ToastService::install(nullptr);
        pelko::test::removeFamilyChains();
    }

    void restart(bool watch = false)
    {
        if (state) {
            await(state->flushWrites());
            retired.push_back(std::move(state));
        }
        state = std::make_unique<CVAppState>();
        if (watch)
            watchHeldPaymentsAtStart(state.get());
        await(state->initializePersistedState(&store));
        state->update([&] { state->setSupportedChains(coins()); });
    }
    static QList<ChainDataStructPtr> coins()
    {
        QList<ChainDataStructPtr> list;
        for (const auto &[id, factory, abbreviation] :
             {std::tuple{Chains::Bitcoin, "bitcoin", "BTC"}, std::tuple{Chains::Ethereum, "ethereum", "ETH"},
              std::tuple{Chains::USDT, "usdt", "USDT"}, std::tuple{Chains::Rune, "thor", "RUNE"},
              std::tuple{Chains::Solana, "solana", "SOL"}}) {
            auto coin = paymentCoin(id, factory, id == Chains::USDT ? std::optional(Chains::Ethereum) : std::nullopt);
            coin->setAbbreviation(QString::fromLatin1(abbreviation));
            list << coin;
        }
        return list;
    }
    static ChainDataStruct chain(Chains id)
    {
        for (const auto &r : coins())
            if (r->id() == id)
                return *r;
        return {};
    }
    void use(const Seller &s)
    {
        std::lock_guard lock(net.mutex);
        net.family = s.family;
        net.sender = s.sender;
        net.answer = PaymentNetwork::Answer::pending;
        net.states.clear();
        net.reposted.clear();
        vaultsAnswer = Reply::json(standardVaults());
    }
    void serveVaults(chainlib::Json list)
    {
        std::lock_guard lock(net.mutex);
        vaultsAnswer = Reply::json(list);
    }

    // The provider: signs the sale to the quote's vault, hands its record over, posts it, and the
    // network answers nothing within the wait.
    chainlib::SwapResponse provide(const chainlib::MakeSwapParams &p)
    {
        chainlib::PaymentRecord r;
        {
            std::lock_guard lock(net.mutex);
            r = net.recordOf(net.signedCount++);
        }
        p.onSigned(r);
        std::lock_guard lock(net.mutex);
        net.posted.push_back(r);
        return {.hash = r.hash, .pending = true, .record = r};
    }

    // A swap of 1 of the seller's asset through `provider`, its quote from `vault` valid for 15
    // minutes; its sale held, and no node shows it.
    QString heldSale(const Seller &s, SwapProviders provider = SwapProviders::Thor, const char *vault = nullptr)
    {
        AccountStruct account;
        account.setChain(s.sold);
        account.setAddress(QString::fromStdString(s.sender));
        SwapQuoteStruct quote;
        quote.setInboundAddress(QString::fromLatin1(vault ? vault : s.vault));
        quote.setMemo(QStringLiteral("=:ETH.ETH:0xpayee"));
        quote.setExpiresAt(QDateTime::currentDateTimeUtc().addMSecs(15 * kMinute));
        quote.setExactNetworkFee(QStringLiteral("42000"));
        const SwapResultStruct result = await(makeSwap(state.get(), account, s.bought, quote, QStringLiteral("1"),
                                                       kPhrase, provider, QStringLiteral("payee")));
        EXPECT_TRUE(result.pending()) << result.error().toStdString();
        const QString hash = result.txHash();
        std::lock_guard lock(net.mutex);
        net.states[hash.toStdString()] = chainlib::PaymentState::unseen;
        net.reposted.clear();
        return hash;
    }
    // A plain send of 1 from the seller's account to `to`, held, and no node shows it.
    QString heldSend(const Seller &s, const char *to)
    {
        const SendResultStruct sent =
            await(makeTransaction(state.get(), QStringLiteral("1"), chain(s.sold), QString::fromLatin1(to), kPhrase));
        EXPECT_TRUE(sent.hasHash()) << sent.error().toStdString();
        std::lock_guard lock(net.mutex);
        net.states[sent.hash().toStdString()] = chainlib::PaymentState::unseen;
        net.reposted.clear();
        return sent.hash();
    }
    // As if days had passed since: the held payment was signed `ago` ms and 15 minutes before now,
    // and its quote expired `ago` ms before now.
    void expire(const QString &hash, qint64 ago)
    {
        for (PendingPayment p : PendingPayments::of(*state).list())
            if (p.hash == hash) {
                const qint64 expired = QDateTime::currentMSecsSinceEpoch() - ago;
                p.since = expired - 15 * kMinute;
                if (p.swap)
                    p.swap->expiresAt = expired;
                PendingPayments::of(*state).remember(p);
            }
    }

    // Where the held sale is met: the check before the password of a send or of a swap, the send
    // itself, the next swap itself, or the look-up at start (nothing is posted there).
    enum class Road { sendBeforePassword, send, swap, atStart };
    static const char *roadName(Road r)
    {
        switch (r) {
        case Road::sendBeforePassword:
            return "before the password";
        case Road::send:
            return "the send";
        case Road::swap:
            return "the swap";
        case Road::atStart:
            return "at start";
        }
        return "";
    }
    void meet(Road road, const Seller &s)
    {
        switch (road) {
        case Road::sendBeforePassword:
            await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
            break;
        case Road::send:
            await(makeTransaction(state.get(), QStringLiteral("0.1"), chain(s.sold), QStringLiteral("to"), kPhrase));
            break;
        case Road::swap: {
            AccountStruct account;
            account.setChain(s.sold);
            account.setAddress(QString::fromStdString(s.sender));
            SwapQuoteStruct quote;
            quote.setInboundAddress(QString::fromLatin1(s.vault));
            quote.setMemo(QStringLiteral("=:ETH.ETH:0xpayee"));
            await(makeSwap(state.get(), account, s.bought, quote, QStringLiteral("0.1"), kPhrase, SwapProviders::Thor,
                           QStringLiteral("payee")));
            break;
        }
        case Road::atStart:
            toasts.shown.clear();
            restart(true);
            ASSERT_TRUE(pelko::test::waitUntil([&] { return !notices().isEmpty(); }));
            break;
        }
    }
    std::vector<std::string> reposted()
    {
        std::lock_guard lock(net.mutex);
        std::vector<std::string> hashes;
        for (const auto &r : net.reposted)
            hashes.push_back(r.hash);
        return hashes;
    }
    QStringList notices() const
    {
        QStringList lines;
        for (const auto &t : toasts.shown)
            lines << t.toast.title + QStringLiteral(": ") + t.toast.description;
        return lines;
    }
    const PendingPayment *heldOf(const QString &hash)
    {
        for (const auto &p : PendingPayments::of(*state).list())
            if (p.hash == hash)
                return &p;
        return nullptr;
    }
    QString swapWords(const Seller &s, const QString &hash)
    {
        return QStringLiteral("the swap of 1 ") + chain(s.sold).abbreviation() + QStringLiteral(" for ")
               + chain(s.bought).abbreviation() + QStringLiteral(" (") + shortHash(hash) + QLatin1Char(')');
    }

    PaymentNetwork net;
    HttpDouble node;
    Reply vaultsAnswer = Reply::json(standardVaults());
    pelko::test::NotingStore store;
    pelko::RecordingToastService toasts;
    std::unique_ptr<CVAppState> state;
    std::vector<std::unique_ptr<CVAppState>> retired;
    std::vector<std::chrono::milliseconds> scheduledAfter;
    std::vector<std::function<void()>> steps;
};

// The table of the issue: a swap's sale held for days, met on every road, on Bitcoin and EVM.
TEST_F(HeldSwapTest, AHeldSwapSaleIsPostedAgainOnlyWhileTheNetworkWouldStillCreditIt)
{
    enum class Case { listedInTime, vaultChanged, chainMissing, halted, chainPaused, globalPaused, expired, plainSend };
    const struct
    {
        const char *name;
        Case c;
        std::optional<NotResent> why; // none: posted again
    } cases[] = {
        {"the vault still listed and the quote in time", Case::listedInTime, std::nullopt},
        {"the vault changed", Case::vaultChanged, NotResent::vaultChanged},
        {"the chain no longer listed", Case::chainMissing, NotResent::vaultChanged},
        {"the chain halted", Case::halted, NotResent::halted},
        {"the chain's trading paused", Case::chainPaused, NotResent::halted},
        {"all trading paused", Case::globalPaused, NotResent::halted},
        {"the quote expired 2.8 days ago", Case::expired, NotResent::expired},
        {"a plain send of the same age", Case::plainSend, std::nullopt},
    };
    for (const Seller &s : kSellers) {
        for (const Road road : {Road::sendBeforePassword, Road::send, Road::swap, Road::atStart}) {
            for (const auto &row : cases) {
                SCOPED_TRACE(s.name);
                SCOPED_TRACE(roadName(road));
                SCOPED_TRACE(row.name);
                store.entries.remove(PendingPayments::storeKey);
                store.entries.remove(PendingPayments::notSentKey);
                restart();
                use(s);
                toasts.shown.clear();
                const QString hash = row.c == Case::plainSend ? heldSend(s, s.vault) : heldSale(s);
                if (row.c == Case::plainSend || row.c == Case::expired)
                    expire(hash, qint64(2.8 * kDay));
                chainlib::Json vaults = standardVaults();
                for (auto &entry : vaults) {
                    if (entry["chain"] != s.chain)
                        continue;
                    if (row.c == Case::vaultChanged)
                        entry["address"] = s.family == Family::evm ? "0x0000000000000000000000000000000000000abc"
                                                                    : "bc1qnewvault00000000000000000000000000btc";
                    if (row.c == Case::halted)
                        entry["halted"] = true;
                    if (row.c == Case::chainPaused)
                        entry["chain_trading_paused"] = true;
                    if (row.c == Case::globalPaused)
                        entry["global_trading_paused"] = true;
                }
                if (row.c == Case::chainMissing)
                    vaults.erase(std::remove_if(vaults.begin(), vaults.end(),
                                                [&](const chainlib::Json &e) { return e["chain"] == s.chain; }),
                                 vaults.end());
                serveVaults(vaults);

                meet(road, s);
                const bool posted = !reposted().empty() && reposted().front() == hash.toStdString();
                // At start nothing is posted; elsewhere what the network would credit is.
                EXPECT_EQ(posted, !row.why && road != Road::atStart);
                const PendingPayment *held = heldOf(hash);
                ASSERT_NE(held, nullptr) << "still held: its outcome is not known";
                EXPECT_EQ(held->notResent, row.why.value_or(NotResent::none));
                if (row.why) {
                    const QString told = QStringLiteral("Swap not sent again: ")
                                         + notResentText(swapWords(s, hash), *row.why);
                    EXPECT_TRUE(notices().contains(told)) << notices().join('\n').toStdString();
                    // Never posted again, told once, whatever the network lists later.
                    serveVaults(standardVaults());
                    const int shown = int(toasts.shown.size());
                    await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
                    restart();
                    await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
                    EXPECT_TRUE(reposted().empty());
                    EXPECT_EQ(int(toasts.shown.size()), shown);
                    ASSERT_NE(heldOf(hash), nullptr);
                    EXPECT_EQ(heldOf(hash)->notResent, *row.why);
                }
                // No word about a sale names the vault (a plain send to it names its recipient).
                if (row.c != Case::plainSend)
                    EXPECT_FALSE(notices().join('\n').contains(shortFormatAddress(QString::fromLatin1(s.vault))))
                        << notices().join('\n').toStdString();
            }
        }
    }
}

// A list that cannot be read decides nothing: the sale is not posted this time, nor marked, and
// goes out at a later check that reads the vault listed.
TEST_F(HeldSwapTest, AVaultListThatCannotBeReadPostsNothingAndDecidesNothing)
{
    const Seller &s = kSellers[1];
    for (const Reply &answer : {Reply{503, "upstream unavailable"}, Reply{200, "{\"not\":\"a list\"}"},
                                Reply::json(chainlib::Json::array({vaultEntry("ETH", kEthVault), vaultEntry("ETH", kEthVault)}))}) {
        SCOPED_TRACE(answer.body);
        store.entries.remove(PendingPayments::storeKey);
        restart();
        use(s);
        toasts.shown.clear();
        const QString hash = heldSale(s);
        {
            std::lock_guard lock(net.mutex);
            vaultsAnswer = answer;
        }
        await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
        EXPECT_TRUE(reposted().empty());
        ASSERT_NE(heldOf(hash), nullptr);
        EXPECT_EQ(heldOf(hash)->notResent, NotResent::none);
        EXPECT_TRUE(notices().isEmpty()) << notices().join('\n').toStdString();
        serveVaults(standardVaults());
        await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
        EXPECT_EQ(reposted(), std::vector<std::string>{hash.toStdString()});
    }
}

// What the sale is stored with: its network, vault, quote expiry (a router deposit's own when
// earlier) and what it buys; Maya's list is read for a Maya sale. A sale stored before these were
// kept is posted again as a send is; one whose swap terms do not read is never posted again.
TEST_F(HeldSwapTest, TheSaleKeepsItsTermsAndOlderEntriesAreReadConservatively)
{
    use(kSellers[1]);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString eth = heldSale(kSellers[1], SwapProviders::Maya);
    const PendingPayment *sale = heldOf(eth);
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(sale->swap.has_value());
    EXPECT_EQ(sale->swap->provider, SwapProviders::Maya);
    EXPECT_EQ(sale->swap->vault, QString::fromLatin1(kEthVault));
    EXPECT_EQ(sale->swap->buys, Chains::Bitcoin);
    ASSERT_TRUE(sale->swap->expiresAt.has_value());
    EXPECT_GE(*sale->swap->expiresAt, before + 15 * kMinute - 1000);
    EXPECT_EQ(sale->fee, QStringLiteral("0.00042"));
    await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum), QString::fromStdString(kSellers[1].sender)));
    EXPECT_FALSE(node.requests("GET", "/mayachain/inbound_addresses").empty());
    EXPECT_TRUE(node.requests("GET", "/thorchain/inbound_addresses").empty());
    EXPECT_EQ(reposted(), std::vector<std::string>{eth.toStdString()});

    // A router deposit of a token: its own expiry, an hour after signing, bounds a longer quote.
    store.entries.remove(PendingPayments::storeKey);
    restart();
    use(kSellers[1]);
    AccountStruct account;
    account.setChain(Chains::USDT);
    account.setAddress(QString::fromStdString(kSellers[1].sender));
    SwapQuoteStruct quote;
    quote.setInboundAddress(QString::fromLatin1(kEthVault));
    quote.setMemo(QStringLiteral("=:BTC.BTC:bc1qpayee"));
    quote.setExpiresAt(QDateTime::currentDateTimeUtc().addDays(1));
    const qint64 signing = QDateTime::currentMSecsSinceEpoch();
    const SwapResultStruct token = await(makeSwap(state.get(), account, Chains::Bitcoin, quote, QStringLiteral("5"), kPhrase,
                                                  SwapProviders::Thor, QStringLiteral("payee")));
    ASSERT_TRUE(token.pending());
    const PendingPayment *deposit = heldOf(token.txHash());
    ASSERT_TRUE(deposit && deposit->swap && deposit->swap->expiresAt);
    EXPECT_GE(*deposit->swap->expiresAt, signing + 60 * kMinute);
    EXPECT_LE(*deposit->swap->expiresAt, QDateTime::currentMSecsSinceEpoch() + 60 * kMinute);

    // Stored before: no terms, posted again as today; a swap whose terms do not read: never.
    const QString stored = encodePendingPayments({*deposit});
    for (const auto &[name, text, resent] :
         {std::tuple{"stored before the terms were kept",
                     QString(stored).remove(QRegularExpression(QStringLiteral(",\"swap\":\\{[^}]*\\}"))), true},
          std::tuple{"terms that do not read",
                     QString(stored).replace(QRegularExpression(QStringLiteral("\"provider\":\"[A-Za-z]+\"")),
                                             QStringLiteral("\"provider\":\"Nobody\"")),
                     false}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(text, stored);
        store.entries[PendingPayments::storeKey] = text;
        restart();
        {
            std::lock_guard lock(net.mutex);
            net.states[token.txHash().toStdString()] = chainlib::PaymentState::unseen;
            net.reposted.clear();
        }
        await(pendingPaymentRefusal(state.get(), chain(Chains::USDT), QString::fromStdString(kSellers[1].sender)));
        EXPECT_EQ(reposted().size(), resent ? 1u : 0u);
        ASSERT_NE(heldOf(token.txHash()), nullptr);
    }
}

// The start's notice says what will happen: a sale posted again only while the network would
// credit it, one found before that it would not, never.
TEST_F(HeldSwapTest, TheStartSaysWhatWillHappenToEachHeldSale)
{
    const Seller &s = kSellers[0];
    use(s);
    const QString inTime = heldSale(s);
    restart(true);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Payments waiting: No node shows ") + swapWords(s, inTime)
                                     + QStringLiteral(" yet. It will be sent again the next time you use its account, "
                                                      "but only while its quote is valid and the swap network still "
                                                      "lists its vault.")});
    EXPECT_TRUE(reposted().empty());

    expire(inTime, kMinute);
    toasts.shown.clear();
    await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
    ASSERT_EQ(notices().size(), 1);
    toasts.shown.clear();
    restart(true);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Payments waiting: No node shows ") + swapWords(s, inTime)
                                     + QStringLiteral(" yet, and it will not be sent again: its quote has expired.")});
}

// Taken by the network and failed there: told once, listed as not sent with its fee, the account
// free; beside it a mined one is let go in silence.
TEST_F(HeldSwapTest, APaymentThatFailedOnTheNetworkIsToldOnceAndListedAsNotSentWithItsFee)
{
    const struct
    {
        const char *name;
        Family family;
        Chains asset;
        std::string sender;
    } rows[] = {
        {"EVM receipt status 0", Family::evm, Chains::USDT, "0xAbCdEf0000000000000000000000000000000004"},
        {"Cosmos code 5", Family::cosmos, Chains::Rune, "thor1sender"},
        {"Solana error at finalized", Family::solana, Chains::Solana, "So1sender"},
        {"Bitcoin", Family::bitcoin, Chains::Bitcoin, "bc1qsender"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        store.entries.remove(PendingPayments::storeKey);
        store.entries.remove(PendingPayments::notSentKey);
        restart();
        {
            std::lock_guard lock(net.mutex);
            net.family = row.family;
            net.sender = row.sender;
            net.answer = PaymentNetwork::Answer::pending;
            net.states.clear();
        }
        toasts.shown.clear();
        const auto sendOne = [&](const char *amount) {
            const SendResultStruct sent =
                await(makeTransaction(state.get(), QString::fromLatin1(amount), chain(row.asset),
                                      QStringLiteral("recipient0000000000000000000000000000000009"), kPhrase,
                                      std::nullopt, QStringLiteral("0.00021")));
            EXPECT_TRUE(sent.hasHash()) << sent.error().toStdString();
            return sent.hash();
        };
        // The next send's check finds the first failed: told, and the account free for it.
        const QString failed = sendOne("0.5");
        net.states[failed.toStdString()] = chainlib::PaymentState::failed;
        const QString mined = sendOne("0.25");
        ASSERT_FALSE(mined.isEmpty());
        // The second is mined: let go in silence.
        net.states[mined.toStdString()] = chainlib::PaymentState::mined;
        const auto refusal =
            await(pendingPaymentRefusal(state.get(), chain(row.asset), QString::fromStdString(row.sender))).refusal;
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_EQ(notices(), QStringList{QStringLiteral("Payment failed: 0.5 ") + chain(row.asset).abbreviation()
                                         + QStringLiteral(" to recipie...009 (") + shortHash(failed)
                                         + QStringLiteral(") failed on the network: its fee was paid and nothing else "
                                                          "moved.")});
        EXPECT_TRUE(PendingPayments::of(*state).list().isEmpty());
        const auto &notSent = PendingPayments::of(*state).notSent();
        ASSERT_EQ(notSent.size(), 1);
        EXPECT_EQ(notSent[0].hash, failed);
        EXPECT_TRUE(notSent[0].failed);
        EXPECT_FALSE(notSent[0].unproven);
        EXPECT_EQ(notSent[0].fee, QStringLiteral("0.00021"));
        // Told once; still listed so after a restart.
        await(pendingPaymentRefusal(state.get(), chain(row.asset), QString::fromStdString(row.sender)));
        restart();
        EXPECT_EQ(notices().size(), 1);
        ASSERT_EQ(PendingPayments::of(*state).notSent().size(), 1);
        EXPECT_TRUE(PendingPayments::of(*state).notSent()[0].failed);
        EXPECT_EQ(PendingPayments::of(*state).notSent()[0].fee, QStringLiteral("0.00021"));
    }
}

// Past its depth with its proof still moving, the hold is looked up again in the background, one
// look-up per interval, until its outcome is known: the next attempt meets it, not the hold.
TEST_F(HeldSwapTest, APastDepthSearchGoesOnInTheBackgroundUntilItsOutcome)
{
    for (const auto outcome : {chainlib::PaymentState::failed, chainlib::PaymentState::mined}) {
        SCOPED_TRACE(int(outcome));
        store.entries.remove(PendingPayments::storeKey);
        store.entries.remove(PendingPayments::notSentKey);
        restart();
        use(kSellers[1]);
        steps.clear();
        scheduledAfter.clear();
        {
            std::lock_guard lock(net.mutex);
            net.head = 1000;
            net.depth = 6;
        }
        const QString hash = heldSend(kSellers[1], "0x0000000000000000000000000000000000000def");
        const std::string h = hash.toStdString();
        {
            std::lock_guard lock(net.mutex);
            net.head = 2000;
            net.progressTo[h] = "block:1100";
        }
        toasts.shown.clear();
        const auto first =
            await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum), QString::fromStdString(kSellers[1].sender)));
        EXPECT_TRUE(first.refusal.has_value());
        ASSERT_EQ(steps.size(), 1u) << "the search goes on";
        EXPECT_EQ(scheduledAfter.front(), ProofSearch::kInterval);
        // A second attempt meanwhile schedules nothing more.
        await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum), QString::fromStdString(kSellers[1].sender)));
        EXPECT_EQ(steps.size(), 1u);

        // One step: the cursor moved on, still nothing proven: one more step.
        {
            std::lock_guard lock(net.mutex);
            net.progressTo[h] = "block:1200";
            net.asked.clear();
            net.reposted.clear();
        }
        auto step = std::move(steps.back());
        steps.clear();
        step();
        ASSERT_TRUE(pelko::test::waitUntil([&] { return steps.size() == 1; }));
        EXPECT_EQ(heldOf(hash)->proofProgress, QStringLiteral("block:1200"));
        {
            std::lock_guard lock(net.mutex);
            EXPECT_TRUE(net.reposted.empty()) << "the search only asks";
            EXPECT_EQ(net.asked.size(), 1u);
        }

        // The next step finds the outcome; nothing more is scheduled, the next attempt is free.
        {
            std::lock_guard lock(net.mutex);
            net.states[h] = outcome;
            net.progressTo.erase(h);
        }
        step = std::move(steps.back());
        steps.clear();
        step();
        ASSERT_TRUE(pelko::test::waitUntil([&] { return heldOf(hash) == nullptr; }));
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(notices().size(), outcome == chainlib::PaymentState::failed ? 1 : 0) << notices().join('\n').toStdString();
        EXPECT_EQ(await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum),
                                              QString::fromStdString(kSellers[1].sender)))
                      .refusal,
                  std::nullopt);
    }
}

// A step asked for one wallet writes nothing once another is current: the next attempt asks again.
TEST_F(HeldSwapTest, ABackgroundStepForAnotherWalletWritesNothing)
{
    use(kSellers[1]);
    {
        std::lock_guard lock(net.mutex);
        net.head = 1000;
        net.depth = 6;
    }
    const QString hash = heldSend(kSellers[1], "0x0000000000000000000000000000000000000def");
    const std::string h = hash.toStdString();
    {
        std::lock_guard lock(net.mutex);
        net.head = 2000;
        net.progressTo[h] = "block:1100";
    }
    await(pendingPaymentRefusal(state.get(), chain(Chains::Ethereum), QString::fromStdString(kSellers[1].sender)));
    ASSERT_EQ(steps.size(), 1u);
    auto other = std::make_shared<WalletStruct>();
    other->setAlias(QStringLiteral("Other"));
    state->setCurrentWallet(other);
    {
        std::lock_guard lock(net.mutex);
        net.states[h] = chainlib::PaymentState::failed;
        net.asked.clear();
    }
    auto step = std::move(steps.back());
    steps.clear();
    step();
    ASSERT_TRUE(pelko::test::waitUntil([&] { return !ProofSearch::of(*state).isSearching(Chains::Ethereum,
                                                                                         QString::fromStdString(kSellers[1].sender)); }));
    EXPECT_NE(heldOf(hash), nullptr);
    EXPECT_TRUE(steps.empty());
    std::lock_guard lock(net.mutex);
    EXPECT_TRUE(net.asked.empty());
}

// Every word about a held sale names the swap as the user saw it: posted again, not sent, failed,
// its way forward; never the vault.
TEST_F(HeldSwapTest, EveryWordAboutAHeldSaleNamesTheSwap)
{
    const Seller &s = kSellers[1];
    use(s);
    const QString hash = heldSale(s);
    const QString words = swapWords(s, hash);
    EXPECT_EQ(heldPaymentWords(*state, *heldOf(hash)), words);
    EXPECT_EQ(words, QStringLiteral("the swap of 1 ETH for BTC (") + shortHash(hash) + QLatin1Char(')'));
    // Posted again, and a node shows it since.
    net.shownAfterRepost.insert(hash.toStdString());
    toasts.shown.clear();
    await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Payment sent again: ") + postedAgainText(words)});
    // Then failed on the network.
    net.states[hash.toStdString()] = chainlib::PaymentState::failed;
    toasts.shown.clear();
    await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Payment failed: The swap of 1 ETH for BTC (") + shortHash(hash)
                                     + QStringLiteral(") failed on the network: its fee was paid and nothing else moved.")});
    // Its way forward past its depth names it too.
    store.entries.remove(PendingPayments::storeKey);
    restart();
    use(s);
    {
        std::lock_guard lock(net.mutex);
        net.head = 1000;
        net.depth = 6;
    }
    const QString stuck = heldSale(s);
    {
        std::lock_guard lock(net.mutex);
        net.head = 2000;
    }
    const HeldPaymentsCheck check =
        await(pendingPaymentRefusal(state.get(), chain(s.sold), QString::fromStdString(s.sender)));
    ASSERT_TRUE(check.wayForward.has_value());
    EXPECT_EQ(check.wayForward->words, swapWords(s, stuck));
    EXPECT_FALSE(notices().join('\n').contains(QStringLiteral("0x90f79b"), Qt::CaseInsensitive));
}

} // namespace
