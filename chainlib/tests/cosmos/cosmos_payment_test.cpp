// A Cosmos payment handed to the node: named by the hash of the signed bytes and handed over with
// them before they are posted, failed only on the node's refusal, looked up on any other answer
// (no simulation decides), posted again with the same bytes, and settled only on proof.

#include "cosmos_payment_world.h"
#include "chains/cosmos/cosmos_refusals.h"
#include "doubles/payment_table.h"
#include "doubles/send_outcome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>

using namespace chainlib;
using namespace chainlib::test;

namespace {

// Answers that prove nothing: the transaction may or may not have been taken.
struct Uncertain {
    const char* name;
    std::function<Reply(const std::string& hash)> reply;
};
const std::vector<Uncertain>& uncertainAnswers() {
    static const std::vector<Uncertain> list = {
        {"a gateway's 502", [](const std::string&) { return Reply{502, "<html>bad gateway</html>", "text/html"}; }},
        {"a 500 with a gRPC error", [](const std::string&) { return Reply::json({{"code", 13}, {"message", "internal"}}, 500); }},
        {"a 503 without a body", [](const std::string&) { return Reply{503, "", "text/plain"}; }},
        {"an unknown error inside a 200", [](const std::string&) { return Reply::json({{"code", 2}, {"message", "codec: eof"}}); }},
        {"an unreadable 200", [](const std::string&) { return Reply{200, "{\"tx_resp", "application/json"}; }},
        {"408", [](const std::string&) { return Reply{408, "timeout", "text/plain"}; }},
        {"429", [](const std::string&) { return Reply{429, "slow down", "text/plain"}; }},
        {"a dropped connection", [](const std::string&) { return Reply::dropped(); }},
        {"a time-out", [](const std::string&) { return unanswered(Reply::json(Json::object())); }},
    };
    return list;
}

}  // namespace

TEST(CosmosPayment, TheRecordWithItsSignedBytesIsHandedOverBeforeAnyByteIsPosted) {
    for (const std::string key : kKeys) {
        SCOPED_TRACE(key);
        PaymentWorld w(key);
        PaymentRecord handed;
        std::size_t postedBefore = 99;
        // The node names another hash: the payment keeps the hash of what was signed.
        w.node.answerAfterTaking = [](const std::string&) { return Reply::json(cosmosTxResponse(0, std::string(64, 'A'), "[]")); };
        const SendOutcome out = w.send({.onSigned = [&](const PaymentRecord& r) {
            handed = r;
            postedBefore = w.transfersPosted();
        }});
        ASSERT_EQ(out.kind, "sent") << out.text;
        EXPECT_EQ(postedBefore, 0u);
        ASSERT_EQ(w.taken().size(), 1u);
        EXPECT_EQ(out.hash, w.taken()[0]);
        EXPECT_EQ(handed.hash, out.hash);
        EXPECT_EQ(handed.signedBytes, w.node.executed()[0].txRawHex) << "exactly what was posted";
        EXPECT_EQ(handed.from, accountAddress(key));
        EXPECT_EQ(handed.sequence, "7");
        EXPECT_FALSE(handed.nonce);
        EXPECT_TRUE(w.logged("another hash"));

        // A caller that cannot store the record stops the send: nothing is posted.
        PaymentWorld refusing(key);
        EXPECT_EQ(whenTheRecordCannotBeStored([&](const TransactionOptions& o) {
                      refusing.build()->makeTransation(refusing.keyHex(), accountAddress(key, 1), "10", o);
                  }),
                  "store full");
        EXPECT_EQ(refusing.transfersPosted(), 0u);
    }
}

TEST(CosmosPayment, EachKnownRefusalFailsThePaymentWithNothingHeld) {
    struct Row {
        const char* entry;
        std::function<void(PaymentWorld&)> arrange;
    };
    const auto refuse = [](int code, std::string log, std::string codespace = "sdk") {
        return [=](PaymentWorld& w) { w.node.refuseWith = CosmosNodeDouble::Refusal{code, log, codespace}; };
    };
    const auto gateway = [](int status, Json body) {
        return [=](PaymentWorld& w) { w.node.broadcastOverride = Reply::json(body, status); };
    };
    const std::vector<Row> rows = {
        {"insufficient funds", refuse(5, "spendable balance 3rune is smaller than 2000010rune: insufficient funds")},
        {"insufficient funds", refuse(99, "0rune IS SMALLER THAN 10rune", "thorchain")},
        {"insufficient fee", refuse(13, "insufficient fees; got: 10rune required: 20rune: insufficient fee")},
        {"insufficient fee", refuse(1, "Insufficient Fees; got: 0rune", "mayachain")},
        {"out of gas", refuse(11, "out of gas in location: ReadFlat")},
        {"memo too large", refuse(12, "maximum number of characters is 256 but received 300 characters: memo too large")},
        {"mempool full", refuse(20, "mempool is full")},
        {"too large", refuse(21, "tx too large")},
        {"unknown address", refuse(9, "account maya1x not found: unknown address")},
        {"invalid address", refuse(7, "Invalid Address", "thorchain")},
        {"bad signature", refuse(4, "signature verification failed; please verify account number (12): unauthorized")},
        {"bad signature", refuse(8, "invalid pubkey")},
        {"invalid coins", refuse(10, "0rune: invalid coins")},
        {"another refusal", refuse(77, "handler 0x3f refused: xyz", "thorchain")},
        {"another refusal", gateway(400, {{"code", 3}, {"message", "tx parse error: xyz"}})},
    };
    std::set<std::string> covered;
    for (const auto& row : rows) covered.insert(row.entry);
    // A used sequence is looked up instead (ASequenceMismatchIsLookedUpNeverFinal).
    for (const auto& entry : cosmos::knownRefusals())
        if (entry.spent) covered.insert(entry.name);
    expectARowPerEntry(cosmos::knownRefusals(), covered);

    for (const std::string key : kKeys) {
        for (const auto& row : rows) {
            SCOPED_TRACE(key + ": " + row.entry);
            const KnownRefusal& entry = refusalNamed(cosmos::knownRefusals(), row.entry);
            PaymentWorld w(key);
            row.arrange(w);
            const std::size_t takenBefore = w.taken().size();
            PaymentRecord record;
            const SendOutcome out = w.send({.record = &record});
            EXPECT_EQ(out.kind, "failed") << out.text;
            EXPECT_EQ(out.text, entry.userText);
            EXPECT_TRUE(w.logged("refused transaction " + record.hash)) << "the node's text is logged";
            EXPECT_EQ(w.taken().size(), takenBefore);
            EXPECT_EQ(w.lookUps(record.hash), 0u) << "a refusal is final";
        }
    }
}

// A used sequence is what a node answers for the payment's own bytes posted twice as well: it is
// looked up, never final by itself. Where another transaction of the account truly took the
// sequence, the payment is let go once that one is deep enough.
TEST(CosmosPayment, ASequenceMismatchIsLookedUpNeverFinal) {
    struct Row {
        const char* name;
        std::function<void(PaymentWorld&)> arrange;
        bool otherWaiting = false;
    };
    const auto refuse = [](int code, std::string log, std::string codespace = "sdk") {
        return [=](PaymentWorld& w) { w.node.refuseWith = CosmosNodeDouble::Refusal{code, log, codespace}; };
    };
    const std::vector<Row> rows = {
        {"another transaction of the account waits in the mempool: the node expects 8, the committed state says 7",
         [](PaymentWorld& w) {
             w.node.holdCommits(true);
             w.send({}, "11");
         },
         true},
        {"invalid sequence", refuse(3, "invalid sequence")},
        {"in THORChain's own codespace", refuse(99, "Account Sequence Mismatch, expected 9, got 7", "thorchain")},
        {"the gateway's 400",
         [](PaymentWorld& w) {
             w.node.broadcastOverride = Reply::json({{"code", 3}, {"message", "Incorrect Account Sequence"}}, 400);
         }},
    };
    for (const std::string key : kKeys) {
        for (const auto& row : rows) {
            SCOPED_TRACE(key + ": " + row.name);
            PaymentWorld w(key);
            row.arrange(w);
            const auto takenBefore = w.taken();
            PaymentRecord record;
            const SendOutcome out = w.send({.record = &record});
            EXPECT_EQ(out.kind, "pending") << out.text;
            EXPECT_EQ(out.hash, record.hash);
            EXPECT_GE(w.lookUps(record.hash), 1u) << "looked up";
            EXPECT_EQ(w.taken(), takenBefore) << "nothing more taken";
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::unseen) << "its sequence still unused";
            if (!row.otherWaiting) continue;
            w.node.holdCommits(false);
            w.node.advance(2);
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::gone);
        }
    }
}

// Any other answer proves nothing: the payment is looked up. Taken and committed: sent. Taken,
// waiting: pending with the signed hash, and a retry of its sequence is refused, looked up and
// pending too, so the recipient is paid once. Never taken: pending (no simulation says
// otherwise); a new payment takes its sequence, and the held one posted again is proven gone
// once that one is deep enough.
TEST(CosmosPayment, EveryOtherAnswerIsLookedUpAndThePaymentEndsOnlyOnProof) {
    enum class Fate { committed, takenWaiting, notTaken };
    for (const std::string key : kKeys) {
        for (const auto& answer : uncertainAnswers()) {
            if (std::string(answer.name) == "a time-out" && key != "rune") continue;
            for (const Fate fate : {Fate::committed, Fate::takenWaiting, Fate::notTaken}) {
                const char* fateName = fate == Fate::committed ? "committed" : fate == Fate::takenWaiting ? "taken, waiting" : "not taken";
                SCOPED_TRACE(key + ": " + answer.name + ", " + fateName);
                PaymentWorld w(key);
                if (fate == Fate::notTaken) w.node.loseNextTransfer(answer.reply(""));
                else w.node.answerAfterTaking = answer.reply;
                w.node.holdCommits(fate != Fate::committed);
                PaymentRecord held;
                const SendOutcome out = w.send({.record = &held});
                w.node.answerAfterTaking = nullptr;
                ASSERT_FALSE(held.hash.empty());
                EXPECT_EQ(out.hash, held.hash) << out.text;
                EXPECT_GE(w.lookUps(held.hash), 1u) << "looked up";
                EXPECT_TRUE(w.node.http.requests("POST", "/cosmos/tx/v1beta1/simulate").empty());
                if (fate == Fate::committed) {
                    EXPECT_EQ(out.kind, "sent") << out.text;
                    continue;
                }
                EXPECT_EQ(out.kind, "pending") << out.text;
                EXPECT_EQ(out.text, "Transaction " + held.hash +
                                        " was sent but not confirmed within 3 milliseconds; it may still be confirmed later.");
                EXPECT_EQ(w.build()->paymentState(held), PaymentState::unseen);

                PaymentRecord retry;
                const SendOutcome again = w.send({.record = &retry}, "11");
                if (fate == Fate::takenWaiting) {
                    EXPECT_EQ(again.kind, "pending") << again.text;
                    EXPECT_EQ(w.taken(), std::vector<std::string>{held.hash}) << "paid once";
                    w.node.holdCommits(false);
                    EXPECT_EQ(w.build()->paymentState(held), PaymentState::mined);
                    continue;
                }
                EXPECT_EQ(again.kind, "sent") << again.text;
                EXPECT_EQ(retry.sequence, held.sequence);
                w.node.holdCommits(false);
                EXPECT_EQ(w.build()->repost(held), PaymentState::pending) << "its place taken in the latest block";
                w.node.advance(2);
                EXPECT_EQ(w.build()->repost(held), PaymentState::gone);
                EXPECT_EQ(w.build()->paymentState(held), PaymentState::gone);
                EXPECT_EQ(w.taken(), std::vector<std::string>{retry.hash}) << "paid once";
            }
        }
    }
}

// The node whose 5xx said nothing lacked the transaction (behind a balancer, before gossip
// reached it); committed moments later, the payment stays pending until it shows.
TEST(CosmosPayment, AfterAServerErrorANodeLackingThePaymentDecidesNothing) {
    PaymentWorld w("cacao");
    w.node.loseNextTransfer(Reply{503, "<html>unavailable</html>", "text/html"});
    PaymentRecord record;
    const SendOutcome out = w.send({.record = &record});
    EXPECT_EQ(out.kind, "pending") << out.text;
    EXPECT_EQ(out.hash, record.hash);
    // Another node of the balancer took it and it is committed.
    EXPECT_EQ(w.build()->repost(record), PaymentState::pending);
    EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
    EXPECT_EQ(w.taken(), std::vector<std::string>{record.hash});
}

TEST(CosmosPayment, ARepostSendsTheSameBytesAndProvesGoneOnlyByItsSequence) {
    struct Case {
        const char* name;
        bool taken;  // the first post reached the node
        std::function<void(PaymentWorld&, const PaymentRecord& held)> arrange;
        PaymentState expected;
    };
    const auto nothing = [](PaymentWorld&, const PaymentRecord&) {};
    const std::vector<Case> cases = {
        {"never taken: taken now", false, nothing, PaymentState::pending},
        {"waiting in the mempool", true, nothing, PaymentState::pending},
        {"committed", true, [](PaymentWorld& w, const PaymentRecord&) { w.node.holdCommits(false); }, PaymentState::mined},
        {"dropped from the mempool", true, [](PaymentWorld& w, const PaymentRecord& r) { w.node.dropFromMempool(r.hash); },
         PaymentState::pending},
        {"another transaction of its sequence waiting", false,
         [](PaymentWorld& w, const PaymentRecord&) { w.send({}, "11"); }, PaymentState::pending},
        {"another transaction of its sequence committed, two blocks deep", false,
         [](PaymentWorld& w, const PaymentRecord&) {
             w.send({}, "11");
             w.node.holdCommits(false);
             w.node.advance(2);
         },
         PaymentState::gone},
        {"the re-post's answer lost", false,
         [](PaymentWorld& w, const PaymentRecord&) { w.node.loseNextTransfer(Reply{502, "bad gateway", "text/plain"}); },
         PaymentState::pending},
        {"the re-post's connection dropped", false,
         [](PaymentWorld& w, const PaymentRecord&) { w.node.loseNextTransfer(Reply::dropped()); }, PaymentState::pending},
    };
    for (const std::string key : {"rune", "kuji"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(key + ": " + c.name);
            PaymentWorld w(key);
            w.node.holdCommits(true);
            if (c.taken) w.node.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
            else w.node.loseNextTransfer(Reply{503, "", "text/plain"});
            PaymentRecord held;
            ASSERT_EQ(w.send({.record = &held}).kind, "pending");
            w.node.answerAfterTaking = nullptr;
            c.arrange(w, held);
            const auto before = w.node.http.requests("POST", "/cosmos/tx/v1beta1/txs").size();
            EXPECT_EQ(w.build()->repost(held), c.expected);
            const auto posts = w.node.http.requests("POST", "/cosmos/tx/v1beta1/txs");
            ASSERT_EQ(posts.size(), before + 1);
            EXPECT_EQ(toHex(base64Decode(Json::parse(posts.back().body).at("tx_bytes").get<std::string>())), held.signedBytes)
                << "the same bytes";
            if (c.expected == PaymentState::gone) {
                const auto taken = w.taken();
                EXPECT_EQ(std::count(taken.begin(), taken.end(), held.hash), 0) << "let go, and never taken";
            }
        }
    }

    // Without its bytes, or with bytes of another transaction, nothing is posted.
    PaymentWorld w("rune");
    PaymentRecord record;
    ASSERT_EQ(w.send({.record = &record}).kind, "sent");
    const auto before = w.node.http.requests("POST", "/cosmos/tx/v1beta1/txs").size();
    for (const PaymentRecord& bad : spoiledRecords(record, std::string(64, 'A'), "0a00"))
        EXPECT_THROW(w.build()->repost(bad), ChainError);
    EXPECT_EQ(w.node.http.requests("POST", "/cosmos/tx/v1beta1/txs").size(), before);
}

// Committed but failed in its block: a failure naming the hash (its fee and sequence are used).
TEST(CosmosPayment, ALostAnswerCommittedAsAFailureNamesTheHash) {
    PaymentWorld w("maya");
    w.node.answerAfterTaking = [](const std::string&) { return Reply{502, "bad gateway", "text/plain"}; };
    w.node.failInBlock = CosmosNodeDouble::Refusal{11, "out of gas in location: WriteFlat; gasWanted: 4000000: out of gas"};
    PaymentRecord record;
    const SendOutcome out = w.send({.record = &record});
    EXPECT_EQ(out.kind, "failed");
    EXPECT_EQ(out.text, "The transaction failed on the network; its fee was paid. Transaction hash: " + record.hash);
    EXPECT_TRUE(w.logged("out of gas in location"));
    EXPECT_EQ(w.build()->paymentState(record), PaymentState::failed);
}

// Failures before signing read in the user's words; the transport's text stays in the log.
TEST(CosmosPayment, FailuresBeforeSigningReadInTheUsersWords) {
    for (const std::string key : {"rune", "kuji"}) {
        SCOPED_TRACE(key);
        PaymentWorld w(key);
        w.node.http.stop();
        for (const bool estimate : {true, false}) {
            const SendOutcome out = sendOutcome([&] {
                return estimate ? w.build()->getFeeEstimate(w.keyHex(), accountAddress(key, 1), "10", "")
                                : w.build()->makeTransation(w.keyHex(), accountAddress(key, 1), "10");
            });
            if (estimate && key == "rune") {
                // THORChain's fee is its network constant, read from the (stopped) node as well.
                EXPECT_EQ(out.kind, "failed");
            }
            if (out.kind == "sent") continue;
            EXPECT_EQ(out.text.find("Connection"), std::string::npos) << out.text;
            EXPECT_EQ(out.text.find("Exception"), std::string::npos) << out.text;
        }
        EXPECT_TRUE(w.logged("Connection"));
    }
}

TEST(CosmosPayment, PaymentStateAsksTheNode) {
    struct Case {
        std::string name;
        bool sent;  // a payment the node took; otherwise one it never saw, of sequence 7
        std::function<void(PaymentWorld&, PaymentRecord&)> arrange;
        std::optional<PaymentState> expected;  // none: the query fails
    };
    const std::string me = accountAddress("kuji");
    const auto nothing = [](PaymentWorld&, const PaymentRecord&) {};
    const std::vector<Case> cases = {
        {"committed", true, nothing, PaymentState::mined},
        // The node shows only what is committed.
        {"waiting in the mempool", true, nothing, PaymentState::unseen},
        // Another transaction took sequence 7, two blocks deep, and ours is unknown: it can never be
        // committed.
        {"sequence used by another", false,
         [](PaymentWorld& w, const PaymentRecord&) {
             w.send({}, "11");
             w.node.advance(2);
         },
         PaymentState::gone},
        {"sequence used by another, one block deep", false,
         [](PaymentWorld& w, const PaymentRecord&) {
             w.send({}, "11");
             w.node.advance(1);
         },
         PaymentState::pending},
        // The sequence moved on, and nothing shows which transaction took it: no proof.
        {"sequence used, no transaction shown taking it", false,
         [&](PaymentWorld& w, const PaymentRecord&) { w.node.setAccount(me, 12, 8); }, PaymentState::pending},
        {"unknown, sequence still ours", false, nothing, PaymentState::unseen},
        // A look-up that fails or answers another transaction proves nothing; the search that
        // needs no look-up by hash shows the payment taking its sequence.
        {"look-up fails", true,
         [](PaymentWorld& w, const PaymentRecord& r) {
             w.node.http.enqueue("GET", "/cosmos/tx/v1beta1/txs/" + r.hash, Reply{500, "oops", "text/plain"});
         },
         PaymentState::mined},
        {"another transaction answered", true,
         [](PaymentWorld& w, const PaymentRecord& r) {
             w.node.http.enqueue("GET", "/cosmos/tx/v1beta1/txs/" + r.hash,
                               Reply::json(cosmosTxResponse(0, std::string(64, 'B'), "[]")));
         },
         PaymentState::mined},
        {"look-up fails, sequence still ours", false,
         [](PaymentWorld& w, const PaymentRecord& r) {
             w.node.http.enqueue("GET", "/cosmos/tx/v1beta1/txs/" + r.hash, Reply{500, "oops", "text/plain"});
         },
         PaymentState::unseen},
        {"node down", true, [](PaymentWorld& w, const PaymentRecord&) { w.node.http.stop(); }, std::nullopt},
        // The blocks are read from the height of signing: one that does not read is no start.
        {"sequence used, no search, a signing height that is no number", false,
         [](PaymentWorld& w, PaymentRecord& r) {
             w.node.eventSearch = false;
             w.send({}, "11");
             w.node.advance(2);
             r.signedAtHeight = "1e3";
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w("kuji");
        w.node.holdCommits(c.name == "waiting in the mempool");
        PaymentRecord record{.hash = std::string(64, 'C'), .from = me, .sequence = "7"};
        if (c.sent) {
            ASSERT_EQ(w.send({.record = &record}).kind, "sent");
        }
        c.arrange(w, record);
        if (c.expected) {
            EXPECT_EQ(w.build()->paymentState(record), *c.expected);
        } else {
            EXPECT_THROW(w.build()->paymentState(record), Failure);
        }
    }
}

// The record carries the latest block's height read before signing, for sends and deposits of
// every Cosmos chain; the chain answers its head and its "gone" depth through the Chain interface.
TEST(CosmosPayment, TheRecordCarriesTheHeightReadBeforeSigning) {
    for (const std::string key : kKeys) {
        for (const TransactionTypes type : {TransactionTypes::regular, TransactionTypes::deposit}) {
            if (type == TransactionTypes::deposit && key != "cacao" && key != "rune") continue;
            SCOPED_TRACE(key + (type == TransactionTypes::deposit ? ", a deposit" : ""));
            PaymentWorld w(key);
            w.node.advance(20);
            std::optional<std::string> handedOver;
            PaymentRecord record;
            const SendOutcome out = w.send(
                {.type = type, .record = &record, .onSigned = [&](const PaymentRecord& r) { handedOver = r.signedAtHeight; }});
            EXPECT_EQ(out.kind, "sent") << out.text;
            EXPECT_EQ(handedOver, "1020");
            EXPECT_EQ(record.signedAtHeight, "1020");
            const std::unique_ptr<Chain> chain = ChainFactory::create(factoryNameOf(key), "token-1", "", w.settings);
            EXPECT_EQ(chain->headHeight(), std::optional<std::uint64_t>(1021)) << "the payment's own block";
            EXPECT_EQ(chain->goneDepth(), 2u);
        }
    }
    // A node that gives no latest block still takes the payment; its record has no height, and
    // the head is an error, never a guess.
    PaymentWorld w("kuji");
    const std::string latest = "/cosmos/base/tendermint/v1beta1/blocks/latest";
    w.node.http.enqueue("GET", latest, Reply{503, "unavailable", "text/plain"});
    PaymentRecord record;
    EXPECT_EQ(w.send({.record = &record}).kind, "sent");
    EXPECT_FALSE(record.signedAtHeight);
    w.node.http.enqueue("GET", latest, Reply::json({{"block", {{"header", {{"height", "soon"}}}}}}));
    EXPECT_THROW(w.build()->headHeight(), ChainException);
    w.settings.values.erase("cosmos.goneDepth");
    EXPECT_EQ(w.build()->goneDepth(), 50u);
}

// "Already held" is read in every form a node or gateway gives it, before any status rule: the
// payment is looked up, found committed and reported sent, and the recipient is paid once.
TEST(CosmosPayment, AHeldAnswerIsReadInAnyFormAndStatus) {
    struct Form {
        const char* name;
        std::function<Reply(const std::string& hash, int status)> reply;
    };
    const std::vector<Form> forms = {
        {"the SDK's check result, code 19",
         [](const std::string& h, int s) { return Reply::json(cosmosTxResponse(19, h, "tx already in mempool", "sdk"), s); }},
        {"a check result of the chain's own codespace",
         [](const std::string& h, int s) { return Reply::json(cosmosTxResponse(99, h, "Tx Already In Mempool", "thorchain"), s); }},
        {"the gateway's error object",
         [](const std::string&, int s) {
             return Reply::json({{"code", 2}, {"message", "rpc error: tx already exists in cache"}, {"details", Json::array()}}, s);
         }},
        {"CometBFT's JSON-RPC error, the phrase in its data",
         [](const std::string&, int s) {
             return Reply::json(
                 {{"jsonrpc", "2.0"}, {"id", -1}, {"error", {{"code", -32603}, {"message", "Internal error"}, {"data", "tx already exists in cache"}}}},
                 s);
         }},
        {"an error given as a string", [](const std::string&, int s) { return Reply::json({{"error", "TX ALREADY IN MEMPOOL"}}, s); }},
        {"plain text", [](const std::string&, int s) { return Reply{s, "tx already exists in cache", "text/plain"}; }},
        {"a proxy's page", [](const std::string&, int s) {
             return Reply{s, "<html><body><pre>upstream said: tx already in mempool</pre></body></html>", "text/html"};
         }},
    };
    for (const Form& form : forms) {
        for (const int status : {200, 400, 409, 429, 500, 503}) {
            SCOPED_TRACE(std::string(form.name) + " in a " + std::to_string(status));
            PaymentWorld w("rune");
            w.node.answerAfterTaking = [&](const std::string& hash) { return form.reply(hash, status); };
            PaymentRecord record;
            const SendOutcome out = w.send({.record = &record});
            EXPECT_EQ(out.kind, "sent") << out.text;
            w.node.answerAfterTaking = nullptr;
            EXPECT_EQ(w.build()->repost(record), PaymentState::mined);
            EXPECT_EQ(w.taken(), std::vector<std::string>{record.hash}) << "paid once";
        }
    }
}

// A fraction of a base unit or zero would sign a payment of another amount than asked: every road
// of every chain of the family refuses it before anything is asked of a node (account, head,
// constants, RPC status, fee probe).
TEST(CosmosPayment, AnAmountThatIsNoWholeNumberOfBaseUnitsAboveZeroAsksNothing) {
    const std::string refusal = "The amount must be a whole number of base units above zero";
    for (const std::string key : {"cacao", "maya", "rune", "kuji", "usk"}) {
        PaymentWorld w(key);
        const std::string key0 = w.keyHex();
        const std::string to = accountAddress(key, 1);
        const bool deposits = key != "kuji" && key != "usk";
        const auto asked = [&] {
            return w.node.http.requestCount() + w.rpc.requestCount() + w.midgard.requestCount();
        };
        const std::size_t before = asked();
        for (const std::string amount : {"0.001", "0", "0.0", "-1", "1e-3"}) {
            std::vector<std::pair<std::string, std::function<void()>>> roads = {
                {"send", [&] { w.build()->makeTransation(key0, to, amount, {.memo = "m"}); }},
                {"fee estimate", [&] { w.build()->getFeeEstimate(key0, to, amount, "m"); }},
                {"built", [&] { w.build()->buildTransactionParameters(key0, to, amount, TransactionTypes::regular); }},
            };
            if (deposits)
                roads.push_back({"deposit", [&] {
                                     w.build()->makeTransation(
                                         key0, "", amount, {.memo = "=:BTC.BTC:bc1qxyz", .type = TransactionTypes::deposit});
                                 }});
            for (const auto& [road, run] : roads) {
                SCOPED_TRACE(key + ", " + road + " of " + amount);
                const SendOutcome out = sendOutcome([&] {
                    run();
                    return std::string();
                });
                EXPECT_EQ(out.kind, "failed");
                EXPECT_EQ(out.text, refusal);
            }
        }
        EXPECT_EQ(asked(), before) << key << ": nothing asked of a node";
        // A whole amount in another decimal form is the same payment.
        PaymentRecord record;
        EXPECT_EQ(w.send({.record = &record}, "1.0e1").kind, "sent");
        ASSERT_EQ(w.node.executed().size(), 1u);
        EXPECT_EQ(w.node.executed()[0].coinAmount, "10");
    }
}
