// Fee quote and send: unit conversion both ways, what fails the call and what becomes the
// result's error, and that a refused send signs nothing.

#include "../../test_support.h"

#include "app_state.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "payments/held_checks.h"

#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/errors.h>
#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using namespace pelko::services;
using pelko::test::await;

namespace {

const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                                       "abandon abandon about");

// What the scripted chain was asked, shared with the test thread.
struct Script
{
    std::mutex mutex;
    std::string feeAnswer = "2500";
    std::string rejection; // non-empty: the broadcast is refused with it
    std::string notMined;  // non-empty: broadcast with this hash, not mined within the wait
    std::vector<std::vector<std::string>> feeCalls, sends;
    std::string keySeen;
    std::function<void()> failSend;  // set: the send throws what this throws
    std::function<void()> failFee;   // set: the fee estimate throws what this throws
    // What pendingTransaction answers: nothing held, held with or without a hash, or a failure.
    std::optional<chainlib::PendingTransaction> held;
    bool heldFails = false;
};
Script *g_script = nullptr;

class ScriptedChain : public chainlib::BaseChain
{
public:
    explicit ScriptedChain(chainlib::ChainContext c) : BaseChain(std::move(c)) {}
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "11"; }
    std::string getPrivateKeyFromPhraseKeys(chainlib::PhraseKeys &) override { return "a1b2c3"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override { return {"addr", hex, ""}; }
    bool validateAddress(const std::string &a) noexcept override { return a.rfind("good", 0) == 0; }
    std::string getBalance(const std::string &) override { return "0"; }
    std::string getFeeEstimate(const std::string &key, const std::string &to, const std::string &amount,
                               const std::string &memo) override
    {
        std::lock_guard lock(g_script->mutex);
        g_script->keySeen = key;
        g_script->feeCalls.push_back({to, amount, memo});
        if (g_script->failFee)
            g_script->failFee();
        return g_script->feeAnswer;
    }
    std::string makeTransation(const std::string &key, const std::string &to, const std::string &amount,
                               const chainlib::TransactionOptions &o = {}) override
    {
        std::lock_guard lock(g_script->mutex);
        g_script->keySeen = key;
        if (!g_script->rejection.empty())
            throw chainlib::ChainError(g_script->rejection);
        if (g_script->failSend)
            g_script->failSend();
        g_script->sends.push_back({to, amount, o.memo, chainlib::toString(o.type), o.shownFee.value_or("<none>")});
        if (!g_script->notMined.empty())
            throw chainlib::NotYetConfirmed(g_script->notMined, "Transaction " + g_script->notMined
                                                                   + " was sent but not mined within 2 seconds; it may still be confirmed later.");
        return "0xhash";
    }
    // What a send returned is mined; one broadcast but not mined within the wait is still pending.
    chainlib::PaymentState paymentState(const chainlib::PaymentRecord &record) override
    {
        return record.hash == "0xhash" ? chainlib::PaymentState::mined : chainlib::PaymentState::pending;
    }
    std::optional<chainlib::PendingTransaction> pendingTransaction(const std::string &) override
    {
        std::lock_guard lock(g_script->mutex);
        if (g_script->heldFails)
            throw chainlib::HttpError(chainlib::HttpError::Kind::timeout, "Timed out");
        return g_script->held;
    }
};

ChainDataStructPtr record(Chains id, const QString &factory, double conversion, std::optional<Chains> feeToken = {})
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id);
    r->setFactoryName(factory);
    r->setConversion(conversion);
    r->setFeeToken(feeToken);
    return r;
}

class SendTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_script = &script;
        auto registry = std::make_shared<chainlib::ChainRegistry>();
        for (const char *name : {"bitcoin", "ethereum", "usdc"})
            registry->add(name, [](const chainlib::ChainContext &c) { return std::make_unique<ScriptedChain>(c); });
        ChainGateway::setRegistry(registry);
        state.setSupportedChains({record(Chains::Bitcoin, "bitcoin", 1e8), record(Chains::Ethereum, "ethereum", 1e18),
                                  record(Chains::USDC, "usdc", 1e6, Chains::Ethereum)});
    }
    void TearDown() override
    {
        ChainGateway::setRegistry(nullptr);
        g_script = nullptr;
    }
    ChainDataStruct chain(Chains id) const
    {
        for (const auto &r : state.supportedChains())
            if (r->id() == id)
                return *r;
        return {};
    }
    QString fee(const QString &amount, Chains id, std::optional<QString> memo = std::nullopt)
    {
        return await(getTransactionFee(&state, QStringLiteral("good-to"), amount, chain(id), kPhrase, memo));
    }
    SendResultStruct send(const QString &amount, const ChainDataStruct &c, const QString &to = QStringLiteral("good-to"),
                          const QString &phrase = kPhrase)
    {
        return await(makeTransaction(&state, amount, c, to, phrase, QStringLiteral("memo"), std::nullopt));
    }
    std::string shownFeeSent(const QString &shown, Chains id)
    {
        const auto result = await(makeTransaction(&state, QStringLiteral("1"), chain(id), QStringLiteral("good-to"),
                                                  kPhrase, std::nullopt, shown));
        EXPECT_TRUE(result.hasHash()) << result.error().toStdString();
        return script.sends.back()[4];
    }

    Script script;
    CVAppState state;
};

TEST_F(SendTransactionTest, FeeQuoteConvertsBothWaysWithTheFeeTokensFactor)
{
    struct Case
    {
        const char *amount;
        Chains chain;
        const char *nodeFee;
        const char *baseSent;
        double fee;
    } cases[] = {
        {"0.29", Chains::Bitcoin, "2500", "29000000", 0.000025},           // own units
        {"0", Chains::Bitcoin, "2500", "0", 0.000025},                     // an empty field is quoted as 0
        {"1.123456789", Chains::USDC, "210000000000000", "1123456", 0.00021}, // paid in ETH, truncated
        {"1.123456789012345678", Chains::Ethereum, "21000", "1123456789012345678", 2.1e-14}, // no digit lost
    };
    for (const auto &c : cases) {
        script.feeAnswer = c.nodeFee;
        EXPECT_EQ(fee(QString::fromLatin1(c.amount), c.chain), cv::standardNumberText(c.fee)) << c.amount;
        ASSERT_FALSE(script.feeCalls.empty());
        EXPECT_EQ(script.feeCalls.back()[1], c.baseSent) << c.amount;
    }
    // The key is derived from the phrase; an absent memo reaches the chain as "".
    EXPECT_EQ(script.keySeen, "a1b2c3");
    EXPECT_EQ(script.feeCalls.back()[2], "");
    fee(QStringLiteral("1"), Chains::Bitcoin, QStringLiteral("hello"));
    EXPECT_EQ(script.feeCalls.back()[2], "hello");
}

TEST_F(SendTransactionTest, TheShownFeeReachesTheChainInTheFeeTokensBaseUnits)
{
    // What getTransactionFee showed goes back to the chain library as the send's bound.
    script.feeAnswer = "2500";
    EXPECT_EQ(shownFeeSent(fee(QStringLiteral("1"), Chains::Bitcoin), Chains::Bitcoin), "2500");
    script.feeAnswer = "210000000000000";
    EXPECT_EQ(shownFeeSent(fee(QStringLiteral("1"), Chains::USDC), Chains::USDC), "210000000000000"); // wei
    // A shown fee that is not an amount refuses the send.
    const auto bad = await(makeTransaction(&state, QStringLiteral("1"), chain(Chains::Bitcoin), QStringLiteral("good-to"),
                                           kPhrase, std::nullopt, QStringLiteral("lots")));
    EXPECT_FALSE(bad.hasHash());
    EXPECT_EQ(bad.error(), "Invalid amount: lots");
}

TEST_F(SendTransactionTest, FeeQuoteFailuresReachTheCaller)
{
    auto failsWith = [&](const ChainDataStruct &c, const QString &phrase, const char *text) {
        try {
            await(getTransactionFee(&state, QStringLiteral("good-to"), QStringLiteral("1"), c, phrase, std::nullopt));
            ADD_FAILURE() << "no failure, wanted " << text;
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    ChainDataStruct unknown = chain(Chains::Bitcoin);
    unknown.setFactoryName(QStringLiteral("dogecoin"));
    failsWith(unknown, kPhrase, "Unknown chain name");
    failsWith(chain(Chains::Bitcoin), QStringLiteral("not a phrase"), "Invalid mnemonic");
    // A fee token that is not offered.
    ChainDataStruct orphan = chain(Chains::USDC);
    orphan.setFeeToken(Chains::Binance);
    failsWith(orphan, kPhrase, "Unknown chain");
    // A node's fee that is not a plain whole number is never shown.
    for (const char *hostile : {"-5", "1e30", "abc", "", "12.5"}) {
        script.feeAnswer = hostile;
        failsWith(chain(Chains::Bitcoin), kPhrase, "Invalid fee estimate from the node");
    }
}

TEST_F(SendTransactionTest, SendReturnsTheHashOrTheErrorAndRefusesBeforeSigning)
{
    const SendResultStruct ok = send(QStringLiteral("0.29"), chain(Chains::Bitcoin));
    EXPECT_EQ(ok.hash(), "0xhash");
    EXPECT_FALSE(ok.hasError());
    EXPECT_FALSE(ok.pending());
    ASSERT_EQ(script.sends.size(), 1u);
    EXPECT_EQ(script.sends[0],
              (std::vector<std::string>{"good-to", "29000000", "memo", "TransactionTypes.regular", "<none>"}));

    // A broadcast the node rejects comes back as the error, without a hash.
    script.rejection = "insufficient funds for gas";
    const SendResultStruct rejected = send(QStringLiteral("1"), chain(Chains::Bitcoin));
    EXPECT_EQ(rejected.error(), "insufficient funds for gas");
    EXPECT_FALSE(rejected.hasHash());
    script.rejection.clear();

    // Refused with a clear error and nothing signed: 0 base units, a negative amount, a bad address,
    // a text that is no number, an asset that is not offered.
    ChainDataStruct notOffered = chain(Chains::Bitcoin);
    notOffered.setId(Chains::Dash);
    struct Refusal
    {
        QString amount, to;
        ChainDataStruct chain;
        const char *error;
    } refusals[] = {
        {QStringLiteral("0"), QStringLiteral("good-to"), chain(Chains::Bitcoin), "The amount must be greater than 0"},
        {QStringLiteral("0.000000001"), QStringLiteral("good-to"), chain(Chains::Bitcoin), "The amount must be greater than 0"},
        {QStringLiteral("-1"), QStringLiteral("good-to"), chain(Chains::Bitcoin), "The amount must be greater than 0"},
        {QStringLiteral("1"), QStringLiteral("bad-to"), chain(Chains::Bitcoin), "Invalid address"},
        {QStringLiteral("abc"), QStringLiteral("good-to"), chain(Chains::Bitcoin), "Invalid amount: abc"},
        {QStringLiteral("1"), QStringLiteral("good-to"), notOffered, "Unknown chain"},
    };
    for (const auto &r : refusals) {
        const SendResultStruct result = send(r.amount, r.chain, r.to);
        EXPECT_EQ(result.error(), QString::fromLatin1(r.error)) << r.amount.toStdString();
        EXPECT_FALSE(result.hasHash());
    }
    EXPECT_EQ(script.sends.size(), 1u);

    // Preparing the chain fails the call itself.
    ChainDataStruct unknown = chain(Chains::Bitcoin);
    unknown.setFactoryName(QStringLiteral("dogecoin"));
    EXPECT_THROW(send(QStringLiteral("1"), unknown), chainlib::ChainError);
    EXPECT_THROW(send(QStringLiteral("1"), chain(Chains::Bitcoin), QStringLiteral("good-to"), QStringLiteral("x y")),
                 std::exception);
    EXPECT_EQ(script.sends.size(), 1u);
}

// Broadcast but not mined within the wait: the funds are on their way, so the result is the hash,
// marked pending, and no error a screen would offer to retry.
TEST_F(SendTransactionTest, ABroadcastNotMinedWithinTheWaitIsPendingWithItsHash)
{
    script.notMined = "0xabc123";
    const SendResultStruct result = send(QStringLiteral("0.5"), chain(Chains::Ethereum));
    EXPECT_EQ(result.hash(), "0xabc123");
    EXPECT_TRUE(result.pending());
    EXPECT_FALSE(result.hasError()) << result.error().toStdString();
    EXPECT_EQ(script.sends.size(), 1u);
}

// A node's, an indexer's or a transport's own text never reaches the screen, on the send nor on
// the fee quote; a fee refusal names both fees in the fee asset's units.
TEST_F(SendTransactionTest, FailuresReadInTheUsersWordsAndUnits)
{
    for (const auto &r : state.supportedChains())
        r->setAbbreviation(r->id() == Chains::Bitcoin ? QStringLiteral("BTC")
                           : r->id() == Chains::USDC  ? QStringLiteral("USDC")
                                                      : QStringLiteral("ETH"));
    struct Case
    {
        const char *name;
        Chains asset;
        std::function<void()> failure;
        QString expected;
    } cases[] = {
        {"node error", Chains::Ethereum, [] { throw chainlib::RPCError(-32000, "txpool shard 3: code=0x3f"); },
         QStringLiteral("The network answered with an error. Check the history before you send again.")},
        {"node error wrapped in a library text", Chains::Ethereum,
         [] { throw chainlib::ChainError("RPCError: got code -32000 with msg \"header not found\"."); },
         QStringLiteral("The network answered with an error. Check the history before you send again.")},
        {"indexer's own message", Chains::Bitcoin, [] { throw chainlib::IndexerError(403, "Invalid project token."); },
         QStringLiteral("The Cardano indexer answered with an error. Check the history before you send again.")},
        {"library exception", Chains::Bitcoin, [] { throw chainlib::ChainException("No endpoint found"); },
         QStringLiteral("The transaction could not be sent.")},
        {"a node's body", Chains::Bitcoin, [] { throw chainlib::ChainError(R"({"error":"bad-txns-inputs-missingorspent"})"); },
         QStringLiteral("The transaction could not be sent.")},
        {"not the library's", Chains::Bitcoin, [] { throw std::runtime_error("[json.exception.type_error.302] type must be string"); },
         QStringLiteral("The transaction could not be sent.")},
        {"lost transport", Chains::Bitcoin,
         [] { throw chainlib::HttpError(chainlib::HttpError::Kind::connection, "Connection reset"); },
         QStringLiteral("The network did not answer. Check the history before you send again.")},
        {"no connection made", Chains::Bitcoin,
         [] { throw chainlib::HttpError(chainlib::HttpError::Kind::unreached, "Connection refused"); },
         QStringLiteral("The network could not be reached; nothing was sent. Try again later.")},
        {"fee above the shown one", Chains::Ethereum,
         [] { throw chainlib::FeeRefused("The fee is now up to 15793023804800", 15793023804800, 14300000000000); },
         QStringLiteral("The fee is now up to 0.0000158 ETH, above the 0.0000143 ETH shown; nothing was sent")},
        {"token fee in the fee token", Chains::USDC,
         [] { throw chainlib::FeeRefused("x", chainlib::BigInt("1000000000000000001"), chainlib::BigInt("1000000000000000000")); },
         QStringLiteral("The fee is now up to 1.01 ETH, above the 1 ETH shown; nothing was sent")},
        {"library text", Chains::Bitcoin, [] { throw chainlib::ChainError("Insufficient balance"); },
         QStringLiteral("Insufficient balance")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        script.failSend = c.failure;
        const SendResultStruct result = send(QStringLiteral("1"), chain(c.asset));
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_FALSE(result.hasHash());
    }
    // The fee quote sends nothing: the same failures say so, and a library's own text stays.
    const struct
    {
        const char *name;
        std::function<void()> failure;
        const char *expected;
    } quotes[] = {
        {"node error", [] { throw chainlib::RPCError(-32000, "header not found"); },
         "The network answered with an error. Try again later."},
        {"never connected",
         [] { throw chainlib::HttpError(chainlib::HttpError::Kind::unreached, "Connection error: Couldn't connect to server"); },
         "The network could not be reached. Try again later."},
        {"time-out", [] { throw chainlib::HttpError(chainlib::HttpError::Kind::timeout, "Connection timeout"); },
         "The network did not answer. Try again later."},
        {"indexer's own message", [] { throw chainlib::IndexerError(403, "Invalid project token."); },
         "The Cardano indexer answered with an error. Try again later."},
        {"library exception", [] { throw chainlib::ChainException("No endpoint found"); },
         "The network's answer could not be read. Try again later."},
        {"library text", [] { throw chainlib::ChainError("Insufficient balance"); }, "Insufficient balance"},
    };
    for (const auto &q : quotes) {
        SCOPED_TRACE(q.name);
        script.failFee = q.failure;
        try {
            fee(QStringLiteral("1"), Chains::Bitcoin);
            ADD_FAILURE() << "quoted";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), q.expected);
        }
    }
    script.failFee = nullptr;
    EXPECT_EQ(feeAmountText(chainlib::BigInt(14300000000000), 1e18, 3, false), QStringLiteral("0.0000143"));
    EXPECT_EQ(feeAmountText(chainlib::BigInt(123456), 1e8, 3, true), QStringLiteral("0.00124"));
    EXPECT_EQ(feeAmountText(chainlib::BigInt(123456), 1e8, 3, false), QStringLiteral("0.00123"));
    // The fee rounds up and the shown one down, so the two never read the same.
    EXPECT_EQ(feeRefusalText(chainlib::BigInt(1431), chainlib::BigInt(1430), 1e8, QStringLiteral("BTC")),
              QStringLiteral("The fee is now up to 0.0000144 BTC, above the 0.0000143 BTC shown; nothing was sent"));
}

TEST_F(SendTransactionTest, APaymentTheNetworkHoldsIsNamedByItsShortHash)
{
    const auto refusal = [this](Chains id, const QString &address = QStringLiteral("addr")) {
        return await(pendingPaymentRefusal(&state, chain(id), address)).refusal;
    };
    const QString noHash =
        QStringLiteral("A payment from this account is still waiting to be confirmed. Send again once it is confirmed.");
    EXPECT_EQ(refusal(Chains::Ethereum), std::nullopt);

    script.held = chainlib::PendingTransaction{"0xab12000000000000000000000000000000000000000000000000000000cd34"};
    EXPECT_EQ(refusal(Chains::Ethereum),
              QStringLiteral("A payment from this account is still waiting to be confirmed (0xab12\u2026cd34). Send again "
                             "once it is confirmed."));

    // The network does not say which: the one this app remembers for the account on that network
    // (the scripted chain's sender is "addr"), else none.
    script.held = chainlib::PendingTransaction{};
    EXPECT_EQ(refusal(Chains::Ethereum, QStringLiteral("another")), noHash);
    script.notMined = "0x9f8e7d6c5b4a39281706f5e4d3c2b1a0998877665544332211000ffeeddccbbaa";
    EXPECT_TRUE(send(QStringLiteral("0.5"), chain(Chains::USDC)).pending());  // paid in ETH: the Ethereum account
    script.notMined.clear();
    EXPECT_EQ(refusal(Chains::Ethereum),
              QStringLiteral("A payment from this account is still waiting to be confirmed (0x9f8e\u2026bbaa). Send again "
                             "once it is confirmed."));
    EXPECT_EQ(refusal(Chains::Bitcoin, QStringLiteral("another")), noHash);

    // A failed query of the network does not stop the send (its nonce queues behind anything the
    // node holds); a remembered payment still does.
    script.heldFails = true;
    EXPECT_EQ(refusal(Chains::Ethereum, QStringLiteral("another")), std::nullopt);
    EXPECT_EQ(refusal(Chains::USDC),
              QStringLiteral("A payment from this account is still waiting to be confirmed (0x9f8e\u2026bbaa). Send again "
                             "once it is confirmed."));
    EXPECT_EQ(shortHash(QStringLiteral("5VERv8NMvzbJMEkV8xnrLkEaWRtSz9CosKDYjCJjBRnbJLgp8uirBgmQpjKhoR4tjF3ZpRzrFmBV6UjKdiSZkQUW")),
              QStringLiteral("5VERv8\u2026kQUW"));
}

} // namespace
