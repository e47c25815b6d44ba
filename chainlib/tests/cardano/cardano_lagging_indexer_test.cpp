// Payments through an indexer that lags as providers' do: a transaction index that trails the
// unspent outputs by some blocks, the latest block read from nodes behind the tip, a gateway that
// posts a transaction twice. A payment is let go only on proof read from the chain at depth, and
// the recipient is paid once.

#include <gtest/gtest.h>

#include <chainlib/held_payments.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardano_payment_support.h"
#include "chains/cardano/cbor.h"

using namespace chainlib;
using namespace adatest;
using chainlib::test::Reply;
using chainlib::test::SendOutcome;

namespace {

const std::string kTooLarge = "The transaction is too large for the network; nothing was sent.";

const char* stateName(PaymentState s) {
    switch (s) {
        case PaymentState::pending: return "pending";
        case PaymentState::mined: return "mined";
        case PaymentState::gone: return "gone";
        case PaymentState::unseen: return "unseen";
        case PaymentState::unproven: return "unproven";
        case PaymentState::failed: return "failed";
    }
    return "?";
}

// The user's road: pay, and pay once more when told that nothing was sent (a payment reported
// sent or pending is not paid again). Returns the first outcome.
SendOutcome userPays(TwoOutputs& w, const std::string& amount, PaymentRecord& record) {
    const SendOutcome first = w.send(amount, {.record = &record});
    if (first.kind == "failed") w.send(amount);
    return first;
}

// Every transaction the node took lands in a block: what the recipient was paid.
std::size_t paidOnTheChain(TwoOutputs& w) {
    for (const std::string& tx : w.indexer.accepted()) w.indexer.confirm(idOf(tx));
    return w.indexer.accepted().size();
}

}  // namespace

// An answer to the payment's own bytes that says its inputs are spent or that a node holds it is
// looked up like any uncertain answer, whatever its status and letter case; only another
// transaction deep in the chain taking an input fails it.
TEST(CardanoLaggingIndexer, ASpentOrHeldAnswerToTheFirstPostIsLookedUp) {
    struct Row {
        const char* name;
        std::function<void(TwoOutputs&)> arrange;
        const char* kind;     // of the first send
        std::string text;     // when it failed
        std::size_t paid;     // of the user's payments, how many are on the chain once the user is done
        std::optional<PaymentState> settles;  // the first payment's state once the chain is 3 blocks on
    };
    const auto gatewayPostsTwice = [](bool mined) {
        return [mined](TwoOutputs& w) {
            // The first post lands (in a block at once, when mined) but the transaction index
            // trails by three blocks and the address's list is current: a retry would find the
            // other output.
            w.indexer.setTxIndexLag(3);
            w.indexer.setListsSpentOutputs(false);
            w.indexer.postTwiceNext();
            if (mined) w.indexer.afterAccepting([](const std::string& h) { return Reply::json(Json(h)); }, true);
        };
    };
    const auto heldAnswer = [](Reply reply) {
        return [reply](TwoOutputs& w) {
            w.indexer.setListsSpentOutputs(false);
            w.indexer.afterAccepting([reply](const std::string&) { return reply; });
        };
    };
    const auto mined = PaymentState::mined, gone = PaymentState::gone;
    const std::vector<Row> rows = {
        {"a gateway posted it twice: BadInputsUTxO for its own bytes, mined", gatewayPostsTwice(true), "sent", "", 1, mined},
        {"a gateway posted it twice: BadInputsUTxO for its own bytes, waiting", gatewayPostsTwice(false), "pending", "", 1,
         mined},
        {"a gateway posted it twice: the Conway mempool's \"already been included\", mined",
         [&](TwoOutputs& w) {
             gatewayPostsTwice(true)(w);
             w.indexer.setAllSpentCheck(true);
         },
         "sent", "", 1, mined},
        {"\"ALREADY IN MEMPOOL\" under 400", heldAnswer(indexerError(400, "Transaction ALREADY IN MEMPOOL")), "pending", "",
         1, mined},
        {"\"already known\" under 403", heldAnswer(indexerError(403, "already known")), "pending", "", 1, mined},
        {"\"Already Exists\" under 425", heldAnswer(Reply{425, "Transaction Already Exists", "text/plain"}), "pending", "",
         1, mined},
        {"its input taken by a payment unknown to the caller, waiting",
         [](TwoOutputs& w) { w.chain->makeTransation(w.seed, kRecipient, "3000000"); }, "pending", "", 0, gone},
        {"its input taken by another transaction, not yet deep",
         [](TwoOutputs& w) { w.indexer.spendElsewhere(txHash(1), 0, std::string(64, 'e')); }, "pending", "", 0, gone},
        // Controls: a refusal no node holds, an input truly taken by another transaction at depth.
        {"a refusal no node holds",
         [](TwoOutputs& w) {
             w.indexer.loseNextSubmission(indexerError(400, "transaction submit error (FeeTooSmallUTxO (Coin 1) (Coin 0))"));
         },
         "failed", "The fee is too low for the network to accept this payment; nothing was sent.", 1, std::nullopt},
        {"its input taken by another transaction at depth",
         [](TwoOutputs& w) {
             w.indexer.spendElsewhere(txHash(1), 0, std::string(64, 'e'));
             w.indexer.addBlocks(2);
         },
         "failed", kSpentText, 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TwoOutputs w("3");
        row.arrange(w);
        const std::size_t before = w.indexer.accepted().size();
        PaymentRecord record;
        const SendOutcome out = userPays(w, "2000000", record);
        EXPECT_EQ(out.kind, row.kind) << out.text << "\n" << *w.log;
        if (out.kind == "failed") {
            EXPECT_EQ(out.text, row.text);
        } else {
            EXPECT_EQ(out.hash, record.hash);
        }
        EXPECT_EQ(paidOnTheChain(w) - before, row.paid) << "the recipient paid once";
        if (row.settles) {
            w.indexer.addBlocks(3);
            EXPECT_EQ(w.chain->paymentState(record), *row.settles) << stateName(w.chain->paymentState(record));
        }
    }
}

// paymentState and repost let a payment go only when another transaction the chain shows took one
// of its inputs at least "cardano.goneDepth" blocks deep, as the latest block states it; mined
// also when its look-up by hash trails but its input is shown consumed by its own id.
TEST(CardanoLaggingIndexer, AHeldPaymentIsLetGoOnlyOnAnotherSpenderAtDepth) {
    constexpr std::int64_t kDepth = 4;
    struct Row {
        const char* name;
        bool heldTaken;  // the held payment reached a node (else the user's retry took its input)
        std::function<void(TwoOutputs&, const PaymentRecord& held, const std::string& retry)> arrange;
        PaymentState state;   // paymentState
        PaymentState repost;  // repost
    };
    const auto retryInBlock = [](std::int64_t blocksOnTop, std::function<void(TwoOutputs&)> more = {}) {
        return [blocksOnTop, more](TwoOutputs& w, const PaymentRecord&, const std::string& retry) {
            w.indexer.confirm(retry);
            w.indexer.addBlocks(blocksOnTop);
            if (more) more(w);
        };
    };
    const std::vector<Row> rows = {
        {"mined, its look-up trailing", true,
         [](TwoOutputs& w, const PaymentRecord& held, const std::string&) {
             w.indexer.confirm(held.hash);
             w.indexer.setTxIndexLag(10);
         },
         PaymentState::mined, PaymentState::mined},
        {"its input taken by the retry, at depth", false, retryInBlock(kDepth - 1), PaymentState::gone, PaymentState::gone},
        {"its input taken by the retry, a block short of the depth", false, retryInBlock(kDepth - 2),
         PaymentState::pending, PaymentState::pending},
        {"its input taken by the retry at depth, the retry's look-up trailing", false,
         retryInBlock(kDepth + 2, [](TwoOutputs& w) { w.indexer.setTxIndexLag(kDepth + 5); }), PaymentState::pending,
         PaymentState::pending},
        {"its input taken by the retry at depth, the latest block read from a node behind it", false,
         retryInBlock(kDepth + 2, [](TwoOutputs& w) { w.indexer.setTipLags({kDepth + 3}); }), PaymentState::pending,
         PaymentState::pending},
        {"its input taken by the retry, the latest block read from a node behind but still past the depth", false,
         retryInBlock(kDepth + 2, [](TwoOutputs& w) { w.indexer.setTipLags({3}); }), PaymentState::gone,
         PaymentState::gone},
        {"its input taken by the retry, waiting", false, [](TwoOutputs&, const PaymentRecord&, const std::string&) {},
         PaymentState::unseen, PaymentState::pending},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TwoOutputs w(std::to_string(kDepth));
        if (row.heldTaken) w.indexer.afterAccepting([](const std::string&) { return Reply{503, ""}; });
        else w.indexer.loseNextSubmission(Reply{503, ""});
        PaymentRecord held;
        ASSERT_EQ(w.send("2000000", {.record = &held}).kind, "pending");
        std::string retry;
        if (!row.heldTaken) {
            // The user pays again beside it: the retry spends its output.
            PaymentRecord again;
            ASSERT_EQ(w.send("3000000", {.spendOneOf = {held.outputs}, .record = &again}).kind, "sent");
            retry = again.hash;
        }
        row.arrange(w, held, retry);
        EXPECT_EQ(w.chain->paymentState(held), row.state) << stateName(w.chain->paymentState(held));
        EXPECT_EQ(w.chain->repost(held), row.repost);
        EXPECT_EQ(paidOnTheChain(w), 1u) << "the recipient paid once";
    }
}

// The indexer's heights are range-checked: a hostile or missing one proves nothing.
TEST(CardanoLaggingIndexer, HostileHeightsProveNothing) {
    const std::string other(64, 'e');
    struct Row {
        const char* name;
        Json transaction;  // "/txs/<other>"
        Json latest;       // "/blocks/latest"
        bool throws;       // paymentState fails (else pending)
    };
    const Json deep = {{"height", 10000100}};
    const std::vector<Row> rows = {
        {"no block height", {{"hash", other}}, deep, false},
        {"a negative block height", {{"hash", other}, {"block_height", -5}}, deep, false},
        {"a block height as text", {{"hash", other}, {"block_height", "10000001"}}, deep, false},
        {"a block height beyond any chain", {{"hash", other}, {"block_height", 1e300}}, deep, false},
        {"the answer for another transaction", {{"hash", std::string(64, 'f')}, {"block_height", 10000001}}, deep, true},
        {"no tip height", {{"hash", other}, {"block_height", 10000001}}, Json::object(), true},
        {"a tip height out of range", {{"hash", other}, {"block_height", 10000001}}, {{"height", "9" + std::string(30, '9')}}, true},
        {"a tip that is no object", {{"hash", other}, {"block_height", 10000001}}, Json::array({1, 2}), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TwoOutputs w;
        w.indexer.loseNextSubmission(Reply{503, ""});
        PaymentRecord held;
        ASSERT_EQ(w.send("2000000", {.record = &held}).kind, "pending");
        w.indexer.spendElsewhere(held.outputs[0].txid, held.outputs[0].index, other);
        w.indexer.http.handle("GET", "/api/v0/txs/" + other, [&](const auto&) { return Reply::json(row.transaction); });
        w.indexer.http.handle("GET", "/api/v0/blocks/latest", [&](const auto&) { return Reply::json(row.latest); });
        if (row.throws) EXPECT_THROW(w.chain->paymentState(held), ChainError);
        else EXPECT_EQ(w.chain->paymentState(held), PaymentState::pending);
        EXPECT_EQ(w.chain->repost(held), PaymentState::pending);
    }
    // A depth that is no whole number of blocks is refused before anything is asked.
    for (const std::string bad : {"0", "-1", "x", "99999999"}) {
        TwoOutputs w(bad);
        const std::size_t before = w.indexer.http.requestCount();
        EXPECT_THROW(w.chain->paymentState(PaymentRecord{.hash = std::string(64, 'a')}), ChainError) << bad;
        EXPECT_EQ(w.indexer.http.requestCount(), before);
    }
}

// Beside a held payment no node shows, the fee shown is the fee of the very transaction signed:
// the estimate makes the same selection, the held payment's output first.
TEST(CardanoLaggingIndexer, TheFeeShownBesideAHeldPaymentIsTheFeeSigned) {
    TwoOutputs w;
    const OutPoint small{txHash(3), 0};
    w.indexer.addUtxo({address(0), small.txid, small.index, 1500000, {}});
    const TransactionOptions plain;
    TransactionOptions beside{.spendOneOf = {{small}}};
    PaymentRecord record;
    beside.record = &record;
    const std::string shown = w.chain->getFeeEstimate(w.seed, kRecipient, "2000000", beside);
    EXPECT_NE(shown, w.chain->getFeeEstimate(w.seed, kRecipient, "2000000", plain)) << "two inputs, not one";
    beside.shownFee = shown;
    ASSERT_EQ(w.send("2000000", beside).kind, "sent");
    EXPECT_EQ(record.outputs, (std::vector<OutPoint>{small, {txHash(1), 0}}));
    EXPECT_EQ(toDecimalString(cbor::decode(fromHex(w.indexer.accepted()[0])).items[0].find(2)->value), shown);
}

// The stored bytes are the raw signed transaction the submit endpoint takes, within the ledger's
// 16384 bytes: one that would be larger is refused before anything is handed over; a payment of a
// few hundred inputs is stored whole and posted again as it is.
TEST(CardanoLaggingIndexer, ThePaymentsBytesAreTheRawTransactionWithinTheLedgersLimit) {
    chainlib::test::CardanoIndexerDouble indexer(kProjectId);
    for (int i = 0; i < 500; ++i) indexer.addUtxo({address(0), txHash(100 + i), 0, 1200000, {}});
    auto log = std::make_shared<std::string>();
    auto chain = chainLogging(indexer, log);
    const std::string seed = chain->initMnemonic(phrase(0));

    int signedCount = 0;
    const SendOutcome tooLarge = chainlib::test::sendOutcome([&] {
        return chain->makeTransation(seed, kRecipient, "560000000",
                                     {.onSigned = [&](const PaymentRecord&) { ++signedCount; }});
    });
    EXPECT_EQ(tooLarge.kind, "failed");
    EXPECT_EQ(tooLarge.text, kTooLarge);
    EXPECT_EQ(signedCount, 0) << "nothing to store";
    EXPECT_TRUE(indexer.http.requests("POST", "/api/v0/tx/submit").empty()) << "nothing posted";

    PaymentRecord handed;
    ASSERT_NO_THROW(chain->makeTransation(seed, kRecipient, "300000000", {.onSigned = [&](const PaymentRecord& r) { handed = r; }}));
    ASSERT_EQ(indexer.accepted().size(), 1u);
    EXPECT_EQ(handed.signedBytes, indexer.accepted()[0]) << "what the node took";
    EXPECT_GT(handed.outputs.size(), 250u);
    EXPECT_LE(handed.signedBytes.size(), 2u * 16384);
    EXPECT_EQ(chain->repost(handed), PaymentState::pending);
    const auto posts = indexer.http.requests("POST", "/api/v0/tx/submit");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, posts[0].body) << "the same bytes again";
}
