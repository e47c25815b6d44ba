// Held payments behind an indexer that stands where a provider does, on Bitcoin, Litecoin and
// Dash: a look-up by hash that trails what the outputs' answers show, answers that come back for
// the payment's own bytes, the next payment beside one no node shows, and a payment of several
// hundred inputs posted again from its record. Each scenario ends with the recipient paid once.

#include <gtest/gtest.h>

#include <chainlib/held_payments.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitcoin_test_support.h"
#include "chains/bitcoin/btc_transaction.h"
#include "doubles/send_outcome.h"

using namespace chainlib;
using namespace btctest;
using chainlib::test::Reply;
using chainlib::test::sendOutcome;
using chainlib::test::SendOutcome;
using doubles::BtcIndexerDouble;

namespace {

Reply spentAnswer() {
    return Reply::json({{"error", "Error sending generated transaction: -25: bad-txns-inputs-missingorspent."}}, 400);
}

// What the wallet makes of a held payment before the next payment from its account, as its payment
// check does: a payment nothing shows is posted again; mined or gone lets it go; pending refuses
// the next payment, naming it; one still shown nowhere must have an output taken by the next one.
struct NextPayment {
    std::optional<std::string> refusedFor;
    TransactionOptions options;
};

NextPayment walletCheck(Bitcoin& chain, const PaymentRecord& held) {
    PaymentState state = chain.paymentState(held);
    if (state == PaymentState::unseen) {
        const PaymentState reposted = chain.repost(held);
        if (reposted == PaymentState::mined || reposted == PaymentState::gone) state = reposted;
    }
    NextPayment next;
    switch (state) {
        case PaymentState::mined:
        case PaymentState::failed: next.options.avoidOutputs = held.outputs; break;
        case PaymentState::gone: break;
        case PaymentState::unseen: next.options.spendOneOf = {held.outputs}; break;
        case PaymentState::pending:
        case PaymentState::unproven:
            next.refusedFor = held.hash;
            next.options.avoidOutputs = held.outputs;
            break;
    }
    return next;
}

}  // namespace

// A payment, what the network and the providers between do with it, what the wallet makes of it,
// and its retry (another amount, so another transaction) when the wallet lets one go.
TEST(BitcoinHeldPayment, APaymentIsLetGoOnlyOnProofAndTheRecipientIsPaidOnce) {
    // Before the send: the indexer and the output the send will spend; after it: the payment.
    using Before = std::function<void(BtcIndexerDouble&, const OutPoint&)>;
    using After = std::function<void(BtcIndexerDouble&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        Before beforeSend;
        After afterSend;
        const char* outcome;  // of the first send: "sent", "pending" or "failed"
        const char* wallet;   // what the wallet then does: "refuses", "names its output", "lets it go"
        std::string retryMemo;
        std::size_t paid = 1;  // payments to the recipient the network took in the end
    };
    const auto answered = [](std::function<Reply()> reply) {
        return [reply](BtcIndexerDouble& d, const OutPoint&) { d.afterAccepting([reply](const Json&) { return reply(); }); };
    };
    const auto notTaken = [](Reply reply) {
        return [reply](BtcIndexerDouble& d, const OutPoint&) { d.loseNextSend(reply); };
    };
    const std::vector<Case> cases = {
        {"mined, its look-up trailing, its re-post refused as spent", nullptr,
         [](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.confirm(r.hash);
             d.setLookUpLag(2);
             d.failNextSend(400, spentAnswer().body);
         },
         "sent", "refuses"},
        {"first post answered as spent by a node that took it, its look-up trailing",
         [&](BtcIndexerDouble& d, const OutPoint& o) {
             d.setLookUpLag(1);
             answered(spentAnswer)(d, o);
         },
         nullptr, "sent", "refuses"},
        {"first post answered as spent by a node that took it", answered(spentAnswer), nullptr, "sent", "refuses"},
        {"first post answered as spent, taken nowhere", notTaken(spentAnswer()),
         // Its re-post is lost too: nothing shows it, and the next payment takes its place.
         [](BtcIndexerDouble& d, const PaymentRecord&) { d.loseNextSend(Reply::dropped()); }, "pending",
         "names its output"},
        {"a sale beside a held payment nothing shows, the indexer offering other outputs first",
         notTaken(Reply{503, ""}),
         [](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.loseNextSend(Reply::dropped());
             d.offerLast(r.outputs[0].txid, r.outputs[0].index);
         },
         "pending", "names its output", "=:ETH.ETH:0x52908400098527886E0F7030069857D2E4169EE7:0/1/0:pelko:50"},
        {"answer lost, its output taken by another transaction of the account's still waiting",
         [](BtcIndexerDouble& d, const OutPoint& o) {
             d.spendElsewhere(o.txid, o.index, 0);
             d.loseNextSend(Reply{503, ""});
         },
         nullptr, "pending", "refuses", "", 0},
        // Control: the node's own refusal of bytes no node holds.
        {"first post refused for its fee",
         notTaken(Reply::json({{"error", "Error sending generated transaction: -26: min relay fee not met"}}, 400)),
         nullptr, "failed", "lets it go"},
        // Control: its output taken by another transaction deep in the chain, which the lagging
        // indexer still offers; the node refuses it as spent.
        {"first post refused as spent, its output taken deep in the chain by another transaction",
         [](BtcIndexerDouble& d, const OutPoint& o) { d.spendElsewhere(o.txid, o.index, kGoneDepth); }, nullptr, "failed",
         "lets it go"},
        {"held, nothing showing it, its output then taken deep in the chain by another transaction", notTaken(Reply{503, ""}),
         [](BtcIndexerDouble& d, const PaymentRecord& r) { d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, kGoneDepth); },
         "pending", "lets it go"},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain, {200000, 200000});
            if (c.beforeSend) c.beforeSend(*indexer, outPoints(fundingFor(chain, {200000}))[0]);
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            const SendOutcome out = sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); });
            EXPECT_EQ(out.kind, c.outcome) << out.text << "\n" << *log;
            ASSERT_FALSE(held.hash.empty());
            if (out.kind != "failed") {
                EXPECT_EQ(out.hash, held.hash);
            }
            if (c.afterSend) c.afterSend(*indexer, held);

            // A failed payment holds nothing; any other is checked as the wallet does.
            const NextPayment next = out.kind == "failed" ? NextPayment{} : walletCheck(*obj, held);
            const std::string wallet = next.refusedFor ? "refuses" : !next.options.spendOneOf.empty() ? "names its output" : "lets it go";
            EXPECT_EQ(wallet, c.wallet);
            if (next.refusedFor) {
                EXPECT_EQ(*next.refusedFor, held.hash);
            } else {
                indexer->catchUp();
                TransactionOptions options = next.options;
                options.memo = c.retryMemo;
                PaymentRecord retry;
                options.record = &retry;
                const SendOutcome again = sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "90000", options); });
                EXPECT_EQ(again.kind, "sent") << again.text << "\n" << *log;
                if (!next.options.spendOneOf.empty()) {
                    EXPECT_EQ(retry.outputs.empty() ? OutPoint{} : retry.outputs[0], held.outputs[0])
                        << "takes the held payment's place";
                }
            }
            EXPECT_EQ(indexer->broadcastHashes().size(), c.paid) << "the recipient is paid once at most";
        }
    }
}

// A payment that spent an incoming payment still waiting, whose sender then replaced it (its
// inputs taken by another of their transactions): it can never be mined, and no node shows it or
// can name its output. It is read as it is (unseen, its re-post pending, never gone on a guess,
// for the incoming payment's inputs cannot be read any more), a next payment beside it is refused
// before signing, and the heights let the wallet offer the way forward once the family's depth has
// passed since it was signed.
TEST(BitcoinHeldPayment, APaymentOnAReplacedIncomingPaymentIsHeldUntilTheWayForward) {
    struct Row {
        const char* name;
        int replacementDepth;  // 0: the replacement waits
    };
    const std::vector<Row> rows = {{"the replacement waiting", 0}, {"the replacement deep in the chain", 2 * kGoneDepth}};
    for (const auto& chain : kChains) {
        for (const auto& row : rows) {
            SCOPED_TRACE(chain + ": " + row.name);
            BtcIndexerDouble::Config config = configFor(chain, {200000});
            config.utxos[0].waiting = true;
            auto indexer = std::make_unique<BtcIndexerDouble>(config);
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            ASSERT_EQ(sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); }).kind,
                      "sent");
            ASSERT_TRUE(held.signedAtHeight);
            const std::uint64_t signedAt = std::stoull(*held.signedAtHeight);
            EXPECT_EQ(signedAt, static_cast<std::uint64_t>(indexer->tip()));

            indexer->replaceFunding(config.utxos[0].prevHash, row.replacementDepth);
            EXPECT_EQ(obj->paymentState(held), PaymentState::unseen);
            EXPECT_EQ(obj->repost(held), PaymentState::pending);
            EXPECT_NE(indexer->sendVerdicts().back().find("missingorspent"), std::string::npos) << "the node refused it";
            try {
                obj->makeTransation(key(chain), to(chain), "50000", {.spendOneOf = {held.outputs}});
                ADD_FAILURE() << "sent beside it";
            } catch (const SpendsNoHeldOutput& e) {
                EXPECT_EQ(e.held(), 0u);
            }

            // The way forward: offered once the family's depth has passed since it was signed.
            EXPECT_EQ(obj->goneDepth(), static_cast<std::uint64_t>(kGoneDepth));
            const auto passed = [&] { return *obj->headHeight() - signedAt; };
            EXPECT_EQ(passed(), static_cast<std::uint64_t>(row.replacementDepth));
            indexer->mine(kGoneDepth);
            EXPECT_GE(passed(), obj->goneDepth());
            EXPECT_EQ(obj->paymentState(held), PaymentState::unseen) << "still not gone on a guess";
            EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash});
        }
    }
}

// A re-post refused as spending what is spent is also the answer to a payment's own bytes once
// mined: it settles the payment only with another transaction deep in the chain taking its output.
TEST(BitcoinHeldPayment, ARepostRefusedAsSpentSettlesNothingWithoutADeepOtherSpender) {
    using Arrange = std::function<void(BtcIndexerDouble&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        bool taken;
        Arrange arrange;
        PaymentState expected;
    };
    const std::vector<Case> cases = {
        {"taken nowhere", false, nullptr, PaymentState::pending},
        {"mined, its look-up trailing", true,
         [](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.confirm(r.hash);
             d.setLookUpLag(2);
         },
         PaymentState::pending},
        {"mined and shown", true, [](BtcIndexerDouble& d, const PaymentRecord& r) { d.confirm(r.hash); }, PaymentState::mined},
        {"its output taken by another transaction a block short", false,
         [](BtcIndexerDouble& d, const PaymentRecord& r) { d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, kGoneDepth - 1); },
         PaymentState::pending},
        {"its output taken by another transaction deep enough", false,
         [](BtcIndexerDouble& d, const PaymentRecord& r) { d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, kGoneDepth); },
         PaymentState::gone},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain, {200000});
            if (!c.taken) indexer->loseNextSend(Reply{503, ""});
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); });
            ASSERT_FALSE(held.hash.empty());
            if (c.arrange) c.arrange(*indexer, held);
            indexer->failNextSend(400, spentAnswer().body);
            EXPECT_EQ(obj->repost(held), c.expected) << *log;
            EXPECT_EQ(requestsTo(*indexer, "/txs/push").size(), 1u);
        }
    }
}

// The node holds the payment already: read before any status rule, in any letter case, wherever
// in the answer it stands. The payment is sent (first post) or pending (re-post), never refused.
TEST(BitcoinHeldPayment, AlreadyHeldPhrasesAreReadBeforeAnyStatusRule) {
    const std::vector<Reply> answers = {
        Reply::json({{"error", "Error sending generated transaction: -26: TXN-ALREADY-IN-MEMPOOL"}}, 400),
        Reply::json({{"error", "-26: txn-same-nonwitness-data-in-mempool"}}, 400),
        Reply{409, "Transaction Already In Block Chain", "text/plain"},
        Reply::json({{"error", "-27: Transaction outputs already in utxo set"}}, 500),
        Reply::json({{"error", "Known transaction"}}, 403),
        Reply::json({{"errors", {{{"error", "Error validating generated transaction"}}, {{"error", "txn-already-known"}}}}}, 400),
        Reply::json({{"error", "Already In The Mempool"}}, 201),
        Reply{502, "<html><body>upstream: transaction already in the pool</body></html>", "text/html"},
        Reply::json({{"error", {{"code", -26}, {"message", "txn-already-in-mempool"}}}}, 400),
        Reply{404, "Transaction already in the mempool", "text/plain"},
    };
    for (const auto& chain : kChains) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(chain + ": " + std::to_string(answer.status) + " " + answer.body);
            auto indexer = indexerFor(chain, {200000});
            indexer->afterAccepting([&](const Json&) { return answer; });
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            const SendOutcome out = sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); });
            EXPECT_EQ(out.kind, "sent") << out.text;
            EXPECT_EQ(out.hash, held.hash);
            indexer->failNextSend(answer.status, answer.body);
            EXPECT_EQ(obj->repost(held), PaymentState::pending);
            EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash});
        }
    }
}

// Several hundred inputs: the record holds the raw transaction, within the largest standard one
// (and so within the 800,000 hex characters a wallet stores), and it is posted again from there.
// A record stored earlier with the signed skeleton is posted again as it was.
TEST(BitcoinHeldPayment, APaymentOfSeveralHundredInputsIsStoredRawAndPostedAgainFromItsRecord) {
    for (const auto& chain : kChains) {
        SCOPED_TRACE(chain);
        BtcIndexerDouble::Config config = configFor(chain, {});
        config.utxos = batchFundingFor(chain, 300, 1000);
        auto indexer = std::make_unique<BtcIndexerDouble>(config);
        indexer->loseNextSend(Reply{503, ""});
        auto log = std::make_shared<std::string>();
        auto obj = chainLogging(chain, indexer->urlTemplate(), log);
        PaymentRecord held;
        const SendOutcome out = sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "295000", {.record = &held}); });
        ASSERT_EQ(out.kind, "pending") << out.text;
        EXPECT_GE(held.outputs.size(), 290u);
        EXPECT_LE(held.signedBytes.size(), 800000u);
        try {
            const btc::RawTx raw = btc::parseRawTx(fromHex(held.signedBytes));
            EXPECT_LE(btc::weight(raw), btc::kMaxStandardWeight);
            EXPECT_EQ(btc::txid(raw), held.hash);
            EXPECT_EQ(raw.tx.inputs.size(), held.outputs.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the record holds no raw transaction: " << e.what();
        }

        // The record as stored and read back is all a re-post needs; the indexer checks every
        // signature in it.
        const PaymentRecord stored{.hash = held.hash, .from = held.from, .outputs = held.outputs, .signedBytes = held.signedBytes};
        EXPECT_EQ(obj->repost(stored), PaymentState::pending);
        const auto pushes = requestsTo(*indexer, "/txs/push");
        EXPECT_EQ(pushes.size(), 1u);
        EXPECT_EQ(pushes.empty() ? Json() : pushes[0].json(), (Json{{"tx", held.signedBytes}}));
        EXPECT_EQ(indexer->sendVerdicts().back(), "");
        EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash});
    }

    for (const auto& chain : kChains) {
        SCOPED_TRACE(chain + ", stored with the signed skeleton");
        auto indexer = indexerFor(chain, {200000});
        indexer->loseNextSend(Reply{503, ""});
        auto log = std::make_shared<std::string>();
        auto obj = chainLogging(chain, indexer->urlTemplate(), log);
        PaymentRecord held;
        sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); });
        const std::string skeleton = requestsTo(*indexer, "/txs/send").at(0).body;
        held.signedBytes = toHex(asBytes(skeleton));
        EXPECT_EQ(obj->repost(held), PaymentState::pending);
        const auto sends = requestsTo(*indexer, "/txs/send");
        EXPECT_EQ(sends.size(), 2u);
        EXPECT_EQ(sends.back().body, skeleton);
        EXPECT_TRUE(requestsTo(*indexer, "/txs/push").empty());
        EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash});
    }
}
