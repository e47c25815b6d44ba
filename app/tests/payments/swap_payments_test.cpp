// Swaps through the swap service over a provider that signs as the library does (an approval when
// the allowance is short, then the swap), handing each record to onSigned before posting: every
// transaction is stored first, a refusal after a mined approval says so, an answer that proves
// nothing leaves the swap pending, and no library, node or transport text reaches the result.

#include "payment_network.h"

#include "app_state.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_service.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"

#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;
using pelko::test::Family;
using pelko::test::PaymentNetwork;
using pelko::test::kPhrase;
using pelko::test::paymentCoin;

namespace {

// How the provider's swap goes after its approval (when one is needed).
struct SwapScript
{
    bool approval = true;
    // Returned before anything is signed (a read that failed).
    std::optional<std::string> errorBeforeSigning;
    // Thrown before anything is signed.
    std::function<void()> throwBeforeSigning;
    // Returned after the approval was mined, before the swap is signed.
    std::optional<std::string> refusalAfterApproval;
    // Returned after the swap's bytes were posted; none: the swap is mined.
    std::optional<std::string> errorAfterPosting;
    bool pending = false;
};

class SwapPaymentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelko::test::installFamilyChains(net, {"ethereum", "usdt", "bitcoin"});
        net.sender = kOwner;
        net.family = Family::evm;
        setSwapMaker([this](chainlib::SwapperType, const chainlib::MakeSwapParams &p) { return provide(p); });
        await(state.initializePersistedState(&store));
        state.setSupportedChains({paymentCoin(Chains::Ethereum, "ethereum"),
                                  paymentCoin(Chains::USDT, "usdt", Chains::Ethereum), paymentCoin(Chains::Bitcoin, "bitcoin")});
        state.supportedChains().last()->setAbbreviation(QStringLiteral("BTC"));
    }
    void TearDown() override
    {
        await(state.flushWrites());
        setSwapMaker(nullptr);
        pelko::test::removeFamilyChains();
    }

    // The provider: signs and posts as the library does, each record handed over first.
    chainlib::SwapResponse provide(const chainlib::MakeSwapParams &p)
    {
        SwapScript s;
        {
            std::lock_guard lock(net.mutex);
            s = script;
            seen.push_back(p);
        }
        if (s.throwBeforeSigning)
            s.throwBeforeSigning();
        if (s.errorBeforeSigning)
            return {.error = s.errorBeforeSigning};
        auto signAndPost = [&](chainlib::TransactionTypes) {
            chainlib::PaymentRecord r;
            {
                std::lock_guard lock(net.mutex);
                r = net.recordOf(net.signedCount++);
            }
            p.onSigned(r);
            std::lock_guard lock(net.mutex);
            net.posted.push_back(r);
            net.log.push_back("posted " + r.hash);
            return r;
        };
        std::optional<std::string> approvalHash;
        if (s.approval)
            approvalHash = signAndPost(chainlib::TransactionTypes::approval).hash;
        if (s.refusalAfterApproval)
            return {.error = s.refusalAfterApproval, .approvalHash = approvalHash};
        const chainlib::PaymentRecord swap = signAndPost(chainlib::TransactionTypes::exactInputSingle);
        if (s.errorAfterPosting)
            return {.error = s.errorAfterPosting};
        return {.hash = swap.hash, .explorerUrl = "https://explorer.example/tx/" + swap.hash, .pending = s.pending,
                .record = swap};
    }

    SwapResultStruct swap(Chains from = Chains::USDT)
    {
        AccountStruct account;
        account.setChain(from);
        account.setAddress(QString::fromStdString(net.sender));
        SwapQuoteStruct quote;
        quote.setExactAmountOut(QStringLiteral("99000000"));
        return await(makeSwap(&state, account, from == Chains::USDT ? Chains::Bitcoin : Chains::USDT, quote,
                              QStringLiteral("100"), kPhrase, SwapProviders::Uniswap, QStringLiteral("payee")));
    }
    QStringList heldHashes()
    {
        QStringList hashes;
        for (const auto &p : PendingPayments::of(state).list())
            hashes << p.hash;
        return hashes;
    }

    static inline const std::string kOwner = "0xAbCdEf0000000000000000000000000000000002";
    PaymentNetwork net;
    pelko::test::NotingStore store;
    CVAppState state;
    SwapScript script;
    std::vector<chainlib::MakeSwapParams> seen;
};

TEST_F(SwapPaymentsTest, TheApprovalAndTheSwapAreEachStoredBeforeTheyArePosted)
{
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "sent, not yet mined" : "mined");
        script = {.pending = pending};
        const SwapResultStruct result = swap();
        ASSERT_FALSE(result.hasError()) << result.error().toStdString();
        ASSERT_EQ(net.posted.size(), pending ? 4u : 2u);
        const std::string approval = net.posted[net.posted.size() - 2].hash;
        const std::string swapped = net.posted.back().hash;
        EXPECT_TRUE(net.storedBeforePosted(approval));
        EXPECT_TRUE(net.storedBeforePosted(swapped));
        EXPECT_EQ(result.txHash().toStdString(), swapped);
        EXPECT_EQ(result.pending(), pending);
        // Both held, bytes and all, until the network settles them.
        EXPECT_TRUE(heldHashes().contains(QString::fromStdString(approval)));
        EXPECT_TRUE(heldHashes().contains(QString::fromStdString(swapped)));
        EXPECT_EQ(PendingPayments::of(state).list().last().signedBytes.toStdString(), net.posted.back().signedBytes);
        // Named in the user's words: the swap by what it sold and who it pays, the approval by none.
        for (const auto &p : PendingPayments::of(state).list()) {
            const bool isSwap = p.hash.toStdString() == swapped;
            if (p.hash.toStdString() != approval && !isSwap)
                continue;
            EXPECT_EQ(p.amount, isSwap ? QStringLiteral("100") : QString());
            EXPECT_EQ(p.recipient, isSwap ? QStringLiteral("payee") : QString());
        }
        std::lock_guard lock(net.mutex);
        net.states[approval] = net.states[swapped] = chainlib::PaymentState::mined;
    }
}

// A refusal after the approval was mined names the approval: it was paid for, and its allowance
// stays for the next try. Nothing of the swap is held.
TEST_F(SwapPaymentsTest, ASwapRefusedAfterItsApprovalWasMinedSaysSo)
{
    script = {.refusalAfterApproval = "The price moved; ask for a new quote"};
    const SwapResultStruct result = swap();
    ASSERT_EQ(net.posted.size(), 1u);
    const QString approval = QString::fromStdString(net.posted[0].hash);
    EXPECT_EQ(result.error(), QStringLiteral("The price moved; ask for a new quote. The token approval (")
                                  + shortHash(approval)
                                  + QStringLiteral(") was mined and its fee paid; the allowance stays for your next try."));
    EXPECT_FALSE(result.hasTxHash());
    EXPECT_TRUE(heldHashes().isEmpty());
    // A refusal whose words end their sentence keeps them as they are.
    EXPECT_EQ(approvalMinedText(QStringLiteral("The network fee is now above the one shown."), QStringLiteral("0x12")),
              QStringLiteral("The network fee is now above the one shown. The token approval (0x12) was mined and its "
                             "fee paid; the allowance stays for your next try."));
}

// Every road a swap's failure takes reads in the user's words; the raw text stays in the log. An
// answer that proves nothing after the swap's bytes were posted leaves it pending and held.
TEST_F(SwapPaymentsTest, FailuresReadInPlainWordsAndAnAnswerThatProvesNothingLeavesTheSwapPending)
{
    const QString checkHistory = QStringLiteral("The network answered with an error. Check the history before you send again.");
    const QString noAnswer = QStringLiteral("The network did not answer. Check the history before you send again.");
    const struct
    {
        const char *name;
        SwapScript script;
        QString error; // empty: pending
    } cases[] = {
        {"router sale's allowance read", {.errorBeforeSigning = "RPCError: got code -32000 with msg \"header not found\"."},
         checkHistory},
        {"allowance read without a connection", {.errorBeforeSigning = "Connection error: Couldn't connect to server"},
         noAnswer},
        {"a library exception", {.errorBeforeSigning = "Exception: No endpoint found"},
         QStringLiteral("The transaction could not be sent.")},
        {"a node's body", {.errorBeforeSigning = R"({"code":-32000,"message":"already known"})"},
         QStringLiteral("The transaction could not be sent.")},
        {"thrown node error", {.throwBeforeSigning = [] { throw chainlib::RPCError(-32000, "header not found"); }},
         checkHistory},
        {"thrown, never connected",
         {.throwBeforeSigning = [] { throw chainlib::HttpError(chainlib::HttpError::Kind::unreached, "Connection error: Couldn't connect to server"); }},
         QStringLiteral("The network could not be reached; nothing was sent. Try again later.")},
        {"the library's words", {.errorBeforeSigning = "The price moved; ask for a new quote"},
         QStringLiteral("The price moved; ask for a new quote")},
        {"refused after posting", {.errorAfterPosting = "The network refused the transaction: insufficient funds"},
         QStringLiteral("The network refused the transaction: insufficient funds")},
        {"timed out after posting", {.errorAfterPosting = "Connection timeout"}, QString()},
        {"node error after posting", {.errorAfterPosting = "RPCError: got code -32603 with msg \"Internal error\"."},
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        script = c.script;
        const std::size_t posted = net.posted.size();
        pelko::test::logLines().clear();
        const SwapResultStruct result = swap();
        if (c.error.isEmpty()) {
            ASSERT_FALSE(result.hasError()) << result.error().toStdString();
            EXPECT_TRUE(result.pending());
            EXPECT_EQ(result.txHash().toStdString(), net.posted.back().hash);
            EXPECT_TRUE(heldHashes().contains(result.txHash()));
            std::lock_guard lock(net.mutex);
            for (const auto &r : net.posted)
                net.states[r.hash] = chainlib::PaymentState::mined;
        } else {
            EXPECT_EQ(result.error(), c.error);
            EXPECT_TRUE(heldHashes().isEmpty()) << heldHashes().join(' ').toStdString();
            if (c.script.errorBeforeSigning || c.script.throwBeforeSigning) {
                EXPECT_EQ(net.posted.size(), posted);
            }
        }
        for (const char *raw : {"RPCError", "Connection error", "Exception:", "{"})
            EXPECT_FALSE(result.error().contains(QLatin1String(raw)));
    }
}

TEST_F(SwapPaymentsTest, AStoreThatCannotKeepTheApprovalPostsNothing)
{
    store.failHeld = 1;
    const SwapResultStruct result = swap();
    EXPECT_EQ(result.error(), PendingPayments::notStoredText);
    EXPECT_TRUE(net.posted.empty());
    EXPECT_TRUE(heldHashes().isEmpty());
}

// A Bitcoin sale beside a held payment no node shows: the provider is told one output of which it
// must spend, and a sale built from other outputs is never posted.
// A sale refused after the password by a held payment past its depth whose outcome cannot be proven
// (no node shows it, or its look-ups fail) is refused in words that wait for nothing, and the way
// forward from that payment is kept for the swap's screen. Before its depth it is refused as
// waiting, with no way forward.
TEST_F(SwapPaymentsTest, ASaleHeldAfterThePasswordPastItsDepthCarriesTheWayForward)
{
    for (const bool lookUpsFail : {false, true}) {
        SCOPED_TRACE(lookUpsFail ? "look-ups fail" : "unseen");
        net.head = 1000;
        net.depth = 6;
        const chainlib::PaymentRecord lost = net.recordOf(60 + int(lookUpsFail));
        PendingPayment held;
        held.chain = Chains::USDT;
        held.network = Chains::Ethereum;
        held.address = QString::fromStdString(kOwner);
        held.hash = QString::fromStdString(lost.hash);
        held.nonce = QString::fromStdString(*lost.nonce);
        held.signedAtHeight = QStringLiteral("1000");
        held.signedBytes = QString::fromStdString(lost.signedBytes);
        auto &payments = PendingPayments::of(state);
        payments.remember(held);
        net.states[lost.hash] = chainlib::PaymentState::unseen;
        net.lookupsFail = lookUpsFail;
        script = {.approval = false};

        net.head = 1005;
        EXPECT_EQ(swap().error(), pendingPaymentText(held.hash));
        EXPECT_EQ(heldWayForward(state, Chains::Ethereum, held.address), std::nullopt);
        net.head = 1006;
        const SwapResultStruct refused = swap();
        EXPECT_EQ(refused.error(), stuckText(held.hash));
        EXPECT_TRUE(isHoldText(refused.error()));
        EXPECT_TRUE(net.posted.empty());
        const auto way = heldWayForward(state, Chains::Ethereum, held.address);
        ASSERT_TRUE(way);
        EXPECT_EQ(way->kind, WayForward::Kind::cancel);
        EXPECT_EQ(way->hash, held.hash);

        // Once it is let go, nothing keeps the account, and no way forward stands.
        letGo(&state, *way);
        EXPECT_EQ(heldWayForward(state, Chains::Ethereum, held.address), std::nullopt);
        net.lookupsFail = false;
        EXPECT_FALSE(swap().hasError());
        payments.forget(Chains::Ethereum, held.address, heldHashes());
        net.posted.clear();
    }
}

TEST_F(SwapPaymentsTest, AUtxoSaleBesideAPaymentNoNodeShowsMustSpendOneOfItsOutputs)
{
    net.family = Family::bitcoin;
    net.sender = "bc1qowner";
    const chainlib::PaymentRecord lost = net.recordOf(50);
    PendingPayment held;
    held.chain = held.network = Chains::Bitcoin;
    held.address = QStringLiteral("bc1qowner");
    held.hash = QString::fromStdString(lost.hash);
    for (const auto &out : lost.outputs)
        held.outputs.append({QString::fromStdString(out.txid), out.index});
    held.signedBytes = QString::fromStdString(lost.signedBytes);
    held.amount = QStringLiteral("0.3");
    held.recipient = QStringLiteral("bc1qfirstrecipient000000000000000000000abc");
    PendingPayments::of(state).remember(held);
    net.states[lost.hash] = chainlib::PaymentState::unseen;
    const QString named = cannotReplaceText({QStringLiteral("0.3 BTC to bc1qfir...abc (") + shortHash(held.hash) + QLatin1Char(')')});

    // The library finds no held output to name: its refusal names no payment, the result does.
    script = {.approval = false, .errorBeforeSigning = chainlib::SpendsNoHeldOutput(0).what()};
    EXPECT_EQ(swap(Chains::Bitcoin).error(), named);
    EXPECT_TRUE(net.posted.empty());

    script = {.approval = false};
    net.spend = {{std::string(64, '9'), 0}};
    seen.clear();
    net.reposted.clear();
    const SwapResultStruct other = swap(Chains::Bitcoin);
    EXPECT_EQ(other.error(), named);
    EXPECT_TRUE(net.posted.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].spendOneOf, std::vector<std::vector<chainlib::OutPoint>>{lost.outputs});
    ASSERT_EQ(net.reposted.size(), 1u);
    EXPECT_EQ(net.reposted[0].signedBytes, lost.signedBytes);

    net.spend = {lost.outputs[0]};
    const SwapResultStruct sale = swap(Chains::Bitcoin);
    ASSERT_FALSE(sale.hasError()) << sale.error().toStdString();
    EXPECT_EQ(net.posted.size(), 1u);
    EXPECT_EQ(heldHashes().size(), 2);
}

} // namespace
