// Payments handed to the Cardano indexer: the record with its signed bytes is handed over before
// any byte is posted, only the indexer's refusal fails a payment, every other answer (a gateway's
// 504 or 502 included) is looked up on the chain and ends sent or pending with the transaction id
// (Blake2b-256 of the body, as cardano-serialization-lib computes it in the keys test), a held
// payment is posted again with the same bytes and let go only on the chain's word, and while one
// no node shows is held a new payment spends one of its outputs first.

#include <gtest/gtest.h>

#include <chainlib/held_payments.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cardano_payment_support.h"
#include "chains/cardano/cardano_refusals.h"
#include "chains/cardano/cbor.h"
#include "doubles/payment_table.h"
#include "doubles/send_outcome.h"

using namespace chainlib;
using namespace adatest;
using chainlib::test::CardanoIndexerDouble;
using chainlib::test::Reply;
using chainlib::test::sendOutcome;
using chainlib::test::SendOutcome;

namespace {

// Answers that prove nothing: the transaction may or may not have been taken.
struct Uncertain {
    const char* name;
    std::function<Reply()> reply;
};
const std::vector<Uncertain>& uncertainAnswers() {
    static const std::vector<Uncertain> list = {
        {"a gateway's 504", [] { return Reply::json({{"message", "Endpoint request timed out"}}, 504); }},
        {"a gateway's 502", [] { return Reply::json({{"error", "Bad Gateway"}}, 502); }},
        {"a 500 with the indexer's error",
         [] { return indexerError(500, "An unexpected response was received from the backend."); }},
        {"a 503 without a body", [] { return Reply{503, "", "text/plain"}; }},
        {"an unknown error inside a success", [] { return Reply::json({{"error", "unexpected"}}); }},
        {"408", [] { return Reply{408, "Request Timeout", "text/plain"}; }},
        {"429", [] { return indexerError(429, "Usage is over limit."); }},
        {"a dropped connection", [] { return Reply::dropped(); }},
        {"a time-out", [] { return chainlib::test::unanswered(Reply::json(Json("late"))); }},
    };
    return list;
}

}  // namespace

TEST(CardanoPayment, TheRecordWithItsSignedBytesIsHandedOverBeforeAnyByteIsPosted) {
    TwoOutputs w;
    PaymentRecord handed;
    std::size_t postedBefore = 99;
    const SendOutcome out = w.send("2000000", {.onSigned = [&](const PaymentRecord& r) {
                                                   handed = r;
                                                   postedBefore = w.submissions();
                                               }});
    ASSERT_EQ(out.kind, "sent") << out.text;
    EXPECT_EQ(postedBefore, 0u);
    ASSERT_EQ(w.indexer.accepted().size(), 1u);
    EXPECT_EQ(handed.signedBytes, w.indexer.accepted()[0]) << "exactly what was posted";
    EXPECT_EQ(handed.hash, out.hash);
    EXPECT_EQ(handed.hash, idOf(handed.signedBytes));
    EXPECT_EQ(handed.from, address(0));
    EXPECT_EQ(handed.outputs, (std::vector<OutPoint>{{txHash(1), 0}}));

    // A caller that cannot store the record stops the send: nothing is posted.
    TwoOutputs refusing;
    EXPECT_EQ(chainlib::test::whenTheRecordCannotBeStored([&](const TransactionOptions& o) {
                  refusing.chain->makeTransation(refusing.seed, kRecipient, "2000000", o);
              }),
              "store full");
    EXPECT_EQ(refusing.submissions(), 0u);
}

TEST(CardanoPayment, EachKnownRefusalFailsThePaymentWithNothingHeld) {
    struct Row {
        const char* entry;
        Reply reply;
    };
    const auto ledger = [](const std::string& failure) {
        return indexerError(400, "transaction submit error ShelleyTxValidationError ShelleyBasedEraConway (ApplyTxError "
                                 "[ConwayUtxowFailure (UtxoFailure (" + failure + "))])");
    };
    const std::vector<Row> rows = {
        {"inputs spent", ledger("BadInputsUTxO (fromList [TxIn (TxId {unTxId = SafeHash \"ab\"}) (TxIx 0)])")},
        {"inputs spent", ledger("ValueNotConservedUTxO (MaryValue (Coin 0)) (MaryValue (Coin 9))), UtxowFailure (UtxoFailure "
                                "(BadInputsUTxO (fromList [TxIn (TxId {unTxId = SafeHash \"ab\"}) (TxIx 0)]))")},
        {"another refusal", ledger("valueNotConservedUTxO (MaryValue (Coin 0)) (MaryValue (Coin 9))")},
        {"fee too low", ledger("FeeTooSmallUTxO (Coin 170000) (Coin 160000)")},
        {"output too small", ledger("BabbageOutputTooSmallUTxO [(Addr Mainnet, Coin 1)]")},
        {"too large", ledger("MaxTxSizeUTxO 20000 16384")},
        {"too large", ledger("OUTPUTTOOBIGUTXO [...]")},
        {"wrong network", ledger("WrongNetwork Mainnet (fromList [Addr Testnet])")},
        {"signatures", Reply::json({{"status_code", 400}, {"error", "Bad Request"},
                                    {"message", "ShelleyTxValidationError (InvalidWitnessesUTXOW [VKey 1])"}}, 400)},
        {"signatures", ledger("MissingVKeyWitnessesUTXOW (fromList [KeyHash 12])")},
        {"mempool full", indexerError(425, "Mempool is full, please try resubmitting again later.")},
        {"indexer refused", indexerError(403, "Invalid project token.")},
        {"indexer refused", indexerError(402, "Project Over Limit")},
        {"indexer refused", indexerError(418, "You are banned.")},
        {"another refusal", indexerError(400, "transaction read error RawCborDecodeError")},
        {"another refusal", Reply{404, "<html>Not Found</html>", "text/html"}},
        {"another refusal", Reply{400, "<html><body>400 Bad Request</body></html>", "text/html"}},
    };
    std::set<std::string> covered;
    for (const auto& row : rows) covered.insert(row.entry);
    chainlib::test::expectARowPerEntry(cardano::knownRefusals(), covered);

    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + ": " + row.reply.body);
        const KnownRefusal& entry = chainlib::test::refusalNamed(cardano::knownRefusals(), row.entry);
        TwoOutputs w;
        // A node says "spent inputs" of the payment itself too: it fails only once the chain shows
        // another transaction deep in it taking the input (the indexer still lists it).
        if (entry.spent) w.indexer.spendElsewhere(txHash(1), 0, std::string(64, 'e'));
        w.indexer.loseNextSubmission(row.reply);
        PaymentRecord record;
        const SendOutcome out = w.send("2000000", {.record = &record});
        EXPECT_EQ(out.kind, "failed") << out.text;
        EXPECT_EQ(out.text, entry.userText);
        // The indexer's words stay in the log; nothing was taken and nothing but a spent answer is
        // looked up.
        EXPECT_NE(w.log->find("refused transaction " + record.hash), std::string::npos) << *w.log;
        EXPECT_TRUE(w.indexer.accepted().empty());
        if (entry.spent) EXPECT_GE(w.lookUps(record.hash), 1u);
        else EXPECT_EQ(w.lookUps(record.hash), 0u);
    }
}

TEST(CardanoPayment, TheNodesOwnChecksReadInTheUsersWords) {
    struct Case {
        const char* name;
        std::function<void(TwoOutputs&)> arrange;
        std::string expected;
        std::string nodeText;  // in the log, never in the error
    };
    const std::vector<Case> cases = {
        {"fee below the node's floor",
         [](TwoOutputs& w) {
             w.chain->getFeeEstimate(w.seed, kRecipient, "2000000", "");  // parameters cached at 44/155381
             w.indexer.minFeeB = 400000;
         },
         "The fee is too low for the network to accept this payment; nothing was sent.", "FeeTooSmallUTxO"},
        {"an output spent by a payment on the chain",
         // Sent from elsewhere, unknown to the caller: the lagging indexer lists its output still.
         [](TwoOutputs& w) { w.indexer.confirm(w.chain->makeTransation(w.seed, kRecipient, "3000000")); }, kSpentText,
         "BadInputsUTxO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoOutputs w;
        c.arrange(w);
        const std::size_t takenBefore = w.indexer.accepted().size();
        const SendOutcome out = w.send("2000000");
        EXPECT_EQ(out.kind, "failed");
        EXPECT_EQ(out.text, c.expected);
        EXPECT_NE(w.log->find(c.nodeText), std::string::npos) << *w.log;
        EXPECT_EQ(w.indexer.accepted().size(), takenBefore);
    }
}

// An answer that is no refusal proves nothing: the transaction is looked up on the chain. Taken
// and on the chain: sent. Taken, not on the chain yet: pending with its id, and a retry on its
// output is refused by the node, so the recipient is paid once. Never taken: pending with its id;
// a retry on its output goes, the held one posted again proves nothing while the retry waits, and
// once the retry is on the chain it is gone.
TEST(CardanoPayment, EveryOtherAnswerIsLookedUpAndThePaymentEndsOnlyOnProof) {
    enum class Fate { onChain, takenWaiting, notTaken };
    for (const auto& answer : uncertainAnswers()) {
        for (const Fate fate : {Fate::onChain, Fate::takenWaiting, Fate::notTaken}) {
            const char* fateName = fate == Fate::onChain ? "taken, on the chain" : fate == Fate::takenWaiting ? "taken, waiting" : "not taken";
            SCOPED_TRACE(std::string(answer.name) + ", " + fateName);
            TwoOutputs w;
            if (fate == Fate::notTaken) w.indexer.loseNextSubmission(answer.reply());
            else w.indexer.afterAccepting([&](const std::string&) { return answer.reply(); }, fate == Fate::onChain);
            PaymentRecord held;
            const SendOutcome out = w.send("2000000", {.record = &held});
            ASSERT_FALSE(held.hash.empty());
            EXPECT_EQ(out.hash, held.hash) << out.text;
            EXPECT_GE(w.lookUps(held.hash), 1u) << "looked up";
            EXPECT_EQ(w.submissions(), 1u) << "posted once";
            EXPECT_EQ(out.text.find("status"), std::string::npos) << out.text;
            if (fate == Fate::onChain) {
                EXPECT_EQ(out.kind, "sent") << out.text;
                continue;
            }
            EXPECT_EQ(out.kind, "pending") << out.text;
            EXPECT_NE(out.text.find(held.hash), std::string::npos);
            EXPECT_EQ(w.chain->paymentState(held), PaymentState::unseen);

            // The retry (for another amount, so another transaction) spends the held one's output.
            PaymentRecord retry;
            const SendOutcome again = w.send("3000000", {.spendOneOf = {held.outputs}, .record = &retry});
            EXPECT_EQ(retry.outputs, held.outputs);
            if (fate == Fate::takenWaiting) {
                // Refused for an input the held one spends, which proves nothing until the chain
                // shows which of the two took it.
                EXPECT_EQ(again.kind, "pending") << again.text;
                EXPECT_EQ(again.hash, retry.hash);
                EXPECT_EQ(w.indexer.accepted().size(), 1u) << "paid once";
                w.indexer.confirm(held.hash);
                EXPECT_EQ(w.chain->paymentState(held), PaymentState::mined);
                EXPECT_EQ(w.chain->paymentState(retry), PaymentState::gone);
                continue;
            }
            EXPECT_EQ(again.kind, "sent") << again.text;
            ASSERT_EQ(w.indexer.accepted().size(), 1u) << "paid once";
            EXPECT_EQ(idOf(w.indexer.accepted()[0]), retry.hash);
            EXPECT_EQ(w.chain->repost(held), PaymentState::pending) << "a waiting conflict proves nothing";
            w.indexer.confirm(retry.hash);
            EXPECT_EQ(w.chain->repost(held), PaymentState::gone);
            EXPECT_EQ(w.chain->paymentState(held), PaymentState::gone);
            EXPECT_EQ(w.indexer.accepted().size(), 1u) << "paid once";
        }
    }
}

TEST(CardanoPayment, AHeldPaymentNoNodeShowsMakesTheNextSendSpendItsOutputFirst) {
    struct Case {
        const char* name;
        std::vector<std::vector<OutPoint>> spendOneOf;
        std::vector<OutPoint> avoid;
        std::optional<std::size_t> refusedFor;  // the held payment named; none: it goes
        std::vector<OutPoint> spends;           // when it goes
    };
    const OutPoint first{txHash(1), 0}, second{txHash(2), 1}, gone{txHash(77), 0};
    const std::vector<Case> cases = {
        {"none held", {}, {}, std::nullopt, {first}},
        {"its output second in the indexer's list", {{second}}, {}, std::nullopt, {second}},
        {"its output also listed to avoid", {{second}}, {second}, std::nullopt, {second}},
        {"two held payments, one output each", {{second}, {first}}, {}, std::nullopt, {second, first}},
        {"two held payments sharing an output", {{second, gone}, {second}}, {}, std::nullopt, {second}},
        {"no output of it unspent any more", {{gone}}, {}, 0, {}},
        {"the second held payment's outputs spent", {{second}, {gone}}, {}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoOutputs w;
        int signedCount = 0;
        TransactionOptions options{.avoidOutputs = c.avoid, .spendOneOf = c.spendOneOf};
        options.onSigned = [&](const PaymentRecord&) { ++signedCount; };
        PaymentRecord record;
        options.record = &record;
        for (const bool estimate : {true, false}) {
            try {
                estimate ? w.chain->getFeeEstimate(w.seed, kRecipient, "2000000", options)
                         : w.chain->makeTransation(w.seed, kRecipient, "2000000", options);
                EXPECT_FALSE(c.refusedFor) << "went";
            } catch (const SpendsNoHeldOutput& e) {
                ASSERT_TRUE(c.refusedFor) << e.what();
                EXPECT_EQ(e.held(), *c.refusedFor);
                EXPECT_EQ(std::string(e.what()), kPendingSpend);
            }
        }
        // Refused before signing: no signature left the wallet.
        EXPECT_EQ(signedCount, c.refusedFor ? 0 : 1);
        EXPECT_EQ(w.indexer.accepted().size(), c.refusedFor ? 0u : 1u);
        if (!c.refusedFor) {
            EXPECT_EQ(record.outputs, c.spends);
        }
    }
}

TEST(CardanoPayment, ARepostSendsTheSameBytesAndProvesGoneOnlyOnTheChainsWord) {
    struct Case {
        const char* name;
        bool taken;  // the first post reached the node
        std::function<void(TwoOutputs&, const PaymentRecord& held)> arrange;
        PaymentState expected;
    };
    const auto nothing = [](TwoOutputs&, const PaymentRecord&) {};
    const auto retryOnItsOutput = [](bool onChain) {
        return [onChain](TwoOutputs& w, const PaymentRecord& held) {
            PaymentRecord retry;
            w.send("3000000", {.spendOneOf = {held.outputs}, .record = &retry});
            if (onChain) w.indexer.confirm(retry.hash);
        };
    };
    const std::vector<Case> cases = {
        {"never taken: taken now", false, nothing, PaymentState::pending},
        // The node refuses its own waiting transaction as spending spent inputs.
        {"waiting in the pool", true, nothing, PaymentState::pending},
        {"on the chain", true, [](TwoOutputs& w, const PaymentRecord& r) { w.indexer.confirm(r.hash); }, PaymentState::mined},
        {"dropped from the pool", true, [](TwoOutputs& w, const PaymentRecord& r) { w.indexer.dropFromPool(r.hash); },
         PaymentState::pending},
        {"a retry on its output waiting", false, retryOnItsOutput(false), PaymentState::pending},
        {"a retry on its output on the chain", false, retryOnItsOutput(true), PaymentState::gone},
        {"its output consumed on the chain elsewhere", false,
         [](TwoOutputs& w, const PaymentRecord& r) { w.indexer.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, std::string(64, 'e')); },
         PaymentState::gone},
        {"the re-post's answer a gateway's", false,
         [](TwoOutputs& w, const PaymentRecord&) {
             w.indexer.loseNextSubmission(Reply::json({{"message", "Endpoint request timed out"}}, 504));
         },
         PaymentState::pending},
        {"the re-post's connection dropped", false,
         [](TwoOutputs& w, const PaymentRecord&) { w.indexer.loseNextSubmission(Reply::dropped()); }, PaymentState::pending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoOutputs w;
        if (c.taken) w.indexer.afterAccepting([](const std::string&) { return Reply{503, ""}; });
        else w.indexer.loseNextSubmission(Reply{503, ""});
        PaymentRecord held;
        ASSERT_EQ(w.send("2000000", {.record = &held}).kind, "pending");
        c.arrange(w, held);
        const std::size_t before = w.submissions();
        EXPECT_EQ(w.chain->repost(held), c.expected);
        const auto posts = w.indexer.http.requests("POST", "/api/v0/tx/submit");
        ASSERT_EQ(posts.size(), before + 1);
        EXPECT_EQ(toHex(asBytes(posts.back().body)), held.signedBytes) << "the same bytes";
        if (c.expected == PaymentState::gone) {
            const auto taken = w.indexer.accepted();
            EXPECT_EQ(std::count(taken.begin(), taken.end(), held.signedBytes), 0) << "let go, and never taken";
        }
    }

    // Without its bytes, or with bytes of another transaction, nothing is posted.
    TwoOutputs w;
    PaymentRecord record;
    ASSERT_EQ(w.send("2000000", {.record = &record}).kind, "sent");
    for (const PaymentRecord& bad : chainlib::test::spoiledRecords(record, std::string(64, 'a'), "8400"))
        EXPECT_THROW(w.chain->repost(bad), ChainError);
    EXPECT_EQ(w.submissions(), 1u);
}

TEST(CardanoPayment, AnOutputAPendingPaymentSpendsIsNeverSpentAgain) {
    // The indexer lags: it lists the first payment's input until it catches up.
    TwoOutputs w;
    PaymentRecord first;
    w.send("2000000", {.record = &first});
    ASSERT_EQ(first.outputs, (std::vector<OutPoint>{{txHash(1), 0}}));

    // The next send is built from the other output, and its estimate sees the same selection.
    TransactionOptions options{.avoidOutputs = first.outputs};
    PaymentRecord second;
    options.record = &second;
    const std::string estimate = w.chain->getFeeEstimate(w.seed, kRecipient, "2000000", options);
    w.chain->makeTransation(w.seed, kRecipient, "2000000", options);
    EXPECT_EQ(w.indexer.refused(), std::vector<std::string>{});
    ASSERT_EQ(w.indexer.accepted().size(), 2u);
    EXPECT_EQ(second.hash, idOf(w.indexer.accepted()[1]));
    EXPECT_EQ(second.outputs, (std::vector<OutPoint>{{txHash(2), 1}}));
    EXPECT_EQ(toDecimalString(cbor::decode(fromHex(w.indexer.accepted()[1])).items[0].find(2)->value), estimate);

    // Only pending payments' outputs could cover a send: refused before signing, naming why.
    struct Case {
        const char* name;
        std::vector<OutPoint> avoid;
        std::string amount;
    };
    const std::vector<Case> cases = {
        {"every output held by pending payments", {{txHash(1), 0}, {txHash(2), 1}}, "2000000"},
        {"the free output too small alone", {{txHash(1), 0}}, "12000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TransactionOptions refused{.avoidOutputs = c.avoid};
        for (int estimateFirst = 0; estimateFirst < 2; ++estimateFirst) {
            try {
                if (estimateFirst) w.chain->getFeeEstimate(w.seed, kRecipient, c.amount, refused);
                else w.chain->makeTransation(w.seed, kRecipient, c.amount, refused);
                ADD_FAILURE() << "built from a pending payment's output";
            } catch (const ChainError& e) {
                EXPECT_EQ(std::string(e.what()), kPendingSpend);
            }
        }
    }
    EXPECT_EQ(w.submissions(), 2u);
}

TEST(CardanoPayment, PaymentStateIsMinedOrGoneOnlyOnTheChainsWord) {
    using Arrange = std::function<void(CardanoIndexerDouble&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        Arrange arrange;
        PaymentState expected;
    };
    const std::string elsewhere(64, 'e');
    const std::vector<Case> cases = {
        {"taken, not on the chain yet", nullptr, PaymentState::unseen},
        {"dropped from the pool", [](CardanoIndexerDouble& d, const PaymentRecord& r) { d.dropFromPool(r.hash); },
         PaymentState::unseen},
        {"on the chain", [](CardanoIndexerDouble& d, const PaymentRecord& r) { d.confirm(r.hash); }, PaymentState::mined},
        {"an output it spends consumed on the chain by another transaction",
         [&](CardanoIndexerDouble& d, const PaymentRecord& r) { d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, elsewhere); },
         PaymentState::gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoOutputs w;
        PaymentRecord record;
        w.send("2000000", {.record = &record});
        if (c.arrange) c.arrange(w.indexer, record);
        EXPECT_EQ(w.chain->paymentState(record), c.expected);
    }

    // A payment the indexer never heard of, spending outputs it does not know either: unseen.
    CardanoIndexerDouble indexer(kProjectId);
    auto log = std::make_shared<std::string>();
    auto chain = chainLogging(indexer, log);
    PaymentRecord unknown{.hash = std::string(64, 'a'), .outputs = {{std::string(64, 'b'), 0}}};
    indexer.http.reply("GET", "/api/v0/txs/" + unknown.hash, indexerError(404, "The requested component has not been found."));
    indexer.http.reply("GET", "/api/v0/txs/" + unknown.outputs[0].txid + "/utxos",
                       indexerError(404, "The requested component has not been found."));
    EXPECT_EQ(chain->paymentState(unknown), PaymentState::unseen);

    // A failed or foreign answer is no word on the payment.
    indexer.http.reply("GET", "/api/v0/txs/" + unknown.hash, Reply::json({{"hash", std::string(64, 'c')}}));
    EXPECT_THROW(chain->paymentState(unknown), ChainError);
    indexer.http.reply("GET", "/api/v0/txs/" + unknown.hash, Reply{500, "<html>down</html>"});
    EXPECT_THROW(chain->paymentState(unknown), ChainError);
    indexer.http.reply("GET", "/api/v0/txs/" + unknown.hash, indexerError(404, "The requested component has not been found."));
    indexer.http.reply("GET", "/api/v0/txs/" + unknown.outputs[0].txid + "/utxos", indexerError(403, "Invalid project token."));
    EXPECT_THROW(chain->paymentState(unknown), ChainError);
    for (const std::string& bad : {std::string("../addresses"), std::string(63, 'a'), std::string(64, 'g')})
        EXPECT_THROW(chain->paymentState(PaymentRecord{.hash = bad}), ChainError) << bad;
}

// The way forward from a hold counts blocks from the tip read as the payment was signed: the record
// carries it, the head is the tip "/blocks/latest" gives, and the depth is "cardano.goneDepth" (15
// unless set). A tip that cannot be read leaves the height unset and the payment goes on.
TEST(CardanoPayment, TheRecordCarriesTheTipItWasSignedAtAndTheHeadIsTheTip) {
    TwoOutputs w("30");
    Chain& chain = *w.chain;  // as the app holds it
    const auto tip = chain.headHeight();
    ASSERT_TRUE(tip);
    EXPECT_EQ(chain.goneDepth(), 30u);
    PaymentRecord handed;
    ASSERT_EQ(w.send("2000000", {.onSigned = [&](const PaymentRecord& r) { handed = r; }}).kind, "sent");
    EXPECT_EQ(handed.signedAtHeight, std::to_string(*tip));
    w.indexer.addBlocks(40);
    EXPECT_EQ(chain.headHeight(), *tip + 40);

    TwoOutputs unread;
    unread.indexer.http.enqueue("GET", "/api/v0/blocks/latest", Reply{503, "", "text/plain"});
    PaymentRecord record;
    ASSERT_EQ(unread.send("2000000", {.record = &record}).kind, "sent");
    EXPECT_FALSE(record.signedAtHeight);
    EXPECT_EQ(static_cast<Chain&>(*makeChain(unread.indexer)).goneDepth(), 15u);
}

// Since Conway the ledger charges a transaction for the reference scripts of the outputs it
// spends, by their serialised size: the base price a byte for the first 25600 bytes, 1.2 times the
// step before for each further 25600. Anyone can send the wallet an output carrying a script, and
// the indexer may list it first: the fee shown prices the script sizes the indexer's script answer
// gives, the fee signed is that fee, and the node (the double applies the ledger's rule) takes it.
// An output whose script the ledger charges by a size the indexer does not give (a native script)
// is left unspent.
TEST(CardanoPayment, SpendingOutputsThatCarryReferenceScriptsPaysTheLedgersCharge) {
    // Blockfrost's documented script answer.
    const std::string plutus = "13a3efd825703a352a8f71f4e2758d08c28c564e8dfcce9f77776ad1";
    const std::string large = std::string(55, 'b') + "1", native = std::string(55, 'c') + "2";
    struct Row {
        const char* name;
        std::vector<std::string> scripts;  // of the outputs listed first, each 3 ada
        Json price = 15;
        std::size_t inputs;          // spent
        std::uint64_t scriptBytes;   // charged for
    };
    const std::vector<Row> rows = {
        {"a Plutus script", {plutus}, 15, 2, 3119},
        {"two scripts past the first step", {large, large}, 15, 2, 32000},
        {"a price with a fraction", {plutus}, 15.5, 2, 3119},
        {"a native script, left unspent", {native}, 15, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CardanoIndexerDouble indexer(kProjectId);
        indexer.refScriptCostPerByte = row.price;
        indexer.serveParameters();
        indexer.addScript(plutus, "plutusV1", 3119);
        indexer.addScript(large, "plutusV3", 16000);
        indexer.addScript(native, "timelock", std::nullopt, 250);
        for (std::size_t i = 0; i < row.scripts.size(); ++i)
            indexer.addUtxo({address(0), txHash(static_cast<int>(10 + i)), i, 3000000, {}, row.scripts[i]});
        indexer.addUtxo({address(0), txHash(20), 0, 9000000, {}});
        auto chain = makeChain(indexer);
        const std::string seed = chain->initMnemonic(phrase(0));
        const std::string shown = chain->getFeeEstimate(seed, kRecipient, "4000000", "");
        const SendOutcome out = sendOutcome([&] {
            return chain->makeTransation(seed, kRecipient, "4000000", {.shownFee = shown});
        });
        ASSERT_EQ(out.kind, "sent") << out.text << " " << ::testing::PrintToString(indexer.refused());
        const cbor::Item tx = cbor::decode(fromHex(indexer.accepted().back()));
        const cbor::Item& body = tx.items[0];
        EXPECT_EQ(body.find(0)->items[0].items.size(), row.inputs);
        const BigInt fee = body.find(2)->value;
        EXPECT_EQ(toDecimalString(fee), shown);
        // The charge the ledger adds, and no more than a few bytes' worth above the node's minimum.
        const BigInt numerator = row.price.is_number_integer() ? BigInt(15) : BigInt(155);
        const BigInt denominator = row.price.is_number_integer() ? BigInt(1) : BigInt(10);
        const BigInt charge = CardanoIndexerDouble::ledgerReferenceScriptFee(numerator, denominator, row.scriptBytes);
        const std::size_t size = fromHex(indexer.accepted().back()).size();
        EXPECT_GE(fee, 44 * size + 155381 + charge);
        EXPECT_LT(fee, 44 * (size + 10) + 155381 + charge);
    }
}

// Script answers that cannot be priced are refused before anything is signed, never read as a
// script of no size.
TEST(CardanoPayment, AScriptAnswerThatDoesNotReadSendsNothing) {
    const std::string hash = std::string(55, 'd') + "3";
    const std::vector<Json> answers = {
        {{"script_hash", hash}, {"type", "plutusV2"}, {"serialised_size", -1}},
        {{"script_hash", hash}, {"type", "plutusV2"}, {"serialised_size", "3119"}},
        {{"script_hash", hash}, {"type", "plutusV2"}, {"serialised_size", 31.5}},
        {{"script_hash", hash}, {"type", "plutusV2"}},
        {{"script_hash", std::string(56, 'e')}, {"type", "plutusV2"}, {"serialised_size", 3119}},
        Json::array(),
    };
    for (const Json& answer : answers) {
        SCOPED_TRACE(answer.dump());
        CardanoIndexerDouble indexer(kProjectId);
        indexer.http.reply("GET", "/api/v0/scripts/" + hash, Reply::json(answer));
        indexer.addUtxo({address(0), txHash(1), 0, 9000000, {}, hash});
        auto chain = makeChain(indexer);
        const SendOutcome out =
            sendOutcome([&] { return chain->makeTransation(chain->initMnemonic(phrase(0)), kRecipient, "4000000"); });
        EXPECT_EQ(out.kind, "failed");
        EXPECT_TRUE(indexer.http.requests("POST", "/api/v0/tx/submit").empty());
    }
}

// A fraction of a lovelace or zero would be cut to another amount than asked: the send and the
// estimate refuse it before anything is asked of the indexer (not even the tip).
TEST(CardanoPayment, AnAmountThatIsNoWholeNumberOfLovelaceAboveZeroAsksNothing) {
    TwoOutputs w;
    const std::size_t before = w.indexer.http.requestCount();
    for (const std::string amount : {"0.001", "0", "0.0", "-1", "1e-3", "2000000.5"}) {
        for (const bool estimate : {true, false}) {
            SCOPED_TRACE((estimate ? "estimate of " : "send of ") + amount);
            const SendOutcome out = sendOutcome([&] {
                return estimate ? w.chain->getFeeEstimate(w.seed, kRecipient, amount, TransactionOptions{})
                                : w.chain->makeTransation(w.seed, kRecipient, amount);
            });
            EXPECT_EQ(out.kind, "failed");
            EXPECT_EQ(out.text, "The amount must be a whole number of base units above zero");
        }
    }
    EXPECT_EQ(w.indexer.http.requestCount(), before) << "nothing asked of the indexer";
    EXPECT_EQ(w.send("2.0e6").kind, "sent") << "a whole amount in another decimal form";
}
