// A Cosmos payment handed to the node: named by the hash of the signed bytes, recorded before
// it is posted, followed by its look-up when the answer is lost, refused in the user's words,
// and settled by paymentState.

#include "cosmos_test_support.h"
#include "doubles/send_outcome.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace chainlib;
using namespace chainlib::test;

namespace {

const char* const kKeys[] = {"cacao", "maya", "rune", "kuji", "usk"};

std::string accountAddress(const std::string& chainKey, std::size_t mnemonic = 0) {
    const auto index = std::find(std::begin(kKeys), std::end(kKeys), chainKey) - std::begin(kKeys);
    return cosmosFixture()["accounts"][mnemonic * 5 + index]["address"];
}

// A world whose fees need no lookup beyond one constant (or the Kujira probe's demand).
struct PaymentWorld : CosmosWorld {
    explicit PaymentWorld(const std::string& key) : CosmosWorld(key) {
        if (key == "rune")
            node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(2000000)));
        else if (key == "kuji" || key == "usk")
            node.minFee = 3000;
        else
            midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(2000000000)));
        node.setAccount(accountAddress(key), 12, 7);
    }
    // Sends 10 base units to the second account, recording into `record`.
    std::string send(PaymentRecord& record) {
        return build()->makeTransation(keyHex(), accountAddress(key, 1), "10", {.memo = "m", .record = &record});
    }
    // The hash of the one transfer the node took (not a fee probe).
    std::string takenHash() {
        for (const auto& tx : node.submitted())
            if (tx.chainIdThatVerifies == chainIdOf(key) && tx.code == 0) return upperHexOf(sha256(fromHex(tx.txRawHex)));
        return "";
    }
    bool logged(const std::string& part) {
        for (const auto& line : logLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(CosmosPayment, TheHashIsOfTheSignedBytesWhateverTheNodeAnswers) {
    for (const std::string key : kKeys) {
        SCOPED_TRACE(key);
        PaymentWorld w(key);
        PaymentRecord atPost;
        PaymentRecord record;
        // The node names another hash; the record is already filled when the bytes arrive.
        w.node.answerAfterTaking = [&](const std::string&) {
            atPost = record;
            return Reply::json(cosmosTxResponse(0, std::string(64, 'A'), "[]"));
        };
        const std::string hash = w.send(record);
        EXPECT_EQ(hash, w.takenHash());
        EXPECT_EQ(atPost.hash, hash);
        EXPECT_EQ(atPost.from, accountAddress(key));
        EXPECT_EQ(atPost.sequence, "7");
        EXPECT_FALSE(atPost.nonce);
        EXPECT_TRUE(w.logged("another hash"));
        EXPECT_EQ(w.node.executed().size(), 1u);
    }
}

// The bytes reached the node and only its answer was lost: pending with the signed hash while
// the node has not committed it, then mined; never a failure, never posted twice.
TEST(CosmosPayment, ALostAnswerIsPendingWithTheSignedHashThenMined) {
    using namespace std::chrono;
    struct Case {
        std::string name;
        std::function<Reply(const std::string& hash)> answer;
    };
    const std::vector<Case> cases = {
        {"502 from the gateway", [](const std::string&) { return Reply{502, "<html>bad gateway</html>", "text/html"}; }},
        {"500 with a JSON error", [](const std::string&) { return Reply::json({{"code", 13}, {"message", "internal"}}, 500); }},
        {"time-out", [](const std::string& hash) {
             Reply r = Reply::json(cosmosTxResponse(0, hash, "[]"));
             r.delay = seconds(3);
             return r;
         }},
        {"408", [](const std::string&) { return Reply{408, "timeout", "text/plain"}; }},
        {"tx already exists in cache", [](const std::string& hash) {
             return Reply::json(cosmosTxResponse(19, hash, "tx already exists in cache", "sdk"));
         }},
        {"unreadable 200", [](const std::string&) { return Reply{200, "{\"tx_resp", "application/json"}; }},
    };
    for (const auto& c : cases) {
        for (const bool committed : {false, true}) {
            SCOPED_TRACE(c.name + (committed ? ", committed within the wait" : ", not committed"));
            PaymentWorld w("rune");
            w.settings.values["cosmos.timeoutMs"] = "1000";
            w.node.answerAfterTaking = c.answer;
            w.node.holdCommits(!committed);
            PaymentRecord record;
            const SendOutcome out = sendOutcome([&] { return w.send(record); });
            EXPECT_EQ(out.kind, committed ? "sent" : "pending") << out.text;
            EXPECT_EQ(out.hash, w.takenHash());
            EXPECT_EQ(record.hash, w.takenHash());
            EXPECT_EQ(w.node.broadcasts(), 1u);
            EXPECT_FALSE(w.node.http.requests("GET", "/cosmos/tx/v1beta1/txs/" + record.hash).empty());
            if (!committed) {
                EXPECT_EQ(out.text, "Transaction " + record.hash +
                                        " was sent but not confirmed within 300 milliseconds; it may still be "
                                        "confirmed later.");
                // The node shows only what is committed.
                EXPECT_EQ(w.build()->paymentState(record), PaymentState::unseen);
                w.node.holdCommits(false);
            }
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
        }
    }
}

// Committed but failed in its block: a failure naming the hash (its fee and sequence are used).
TEST(CosmosPayment, ALostAnswerCommittedAsAFailureNamesTheHash) {
    PaymentWorld w("maya");
    w.node.answerAfterTaking = [](const std::string&) { return Reply{502, "bad gateway", "text/plain"}; };
    w.node.failInBlock = CosmosNodeDouble::Refusal{11, "out of gas in location: WriteFlat; gasWanted: 4000000: out of gas"};
    PaymentRecord record;
    const SendOutcome out = sendOutcome([&] { return w.send(record); });
    EXPECT_EQ(out.kind, "failed");
    EXPECT_EQ(out.text, "The transaction failed on the network; its fee was paid. Transaction hash: " + record.hash);
    EXPECT_TRUE(w.logged("out of gas in location"));
    EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
}

// A node's refusal: a failure in the user's words, its own text only in the log, nothing taken.
TEST(CosmosPayment, ADefiniteRefusalIsAFailureInTheUsersWords) {
    struct Case {
        std::string name;
        std::function<void(PaymentWorld&)> arrange;
        std::string expected;
        std::string logged;  // the node's text, in the log only
    };
    const std::string balanceLow = "The balance is too low for this amount and its fee; nothing was sent.";
    const std::vector<Case> cases = {
        {"sequence mismatch",
         [](PaymentWorld& w) {
             // A transaction of the account waits in the mempool: the node expects 8, the
             // committed state still says 7.
             w.node.holdCommits(true);
             PaymentRecord first;
             w.send(first);
         },
         "Another transaction from this account went first; nothing was sent. Wait until it is confirmed, then try "
         "again.",
         "account sequence mismatch, expected 8, got 7: incorrect account sequence"},
        {"insufficient funds",
         [](PaymentWorld& w) {
             w.node.refuseWith = CosmosNodeDouble::Refusal{5, "spendable balance 3rune is smaller than 2000010rune: insufficient funds"};
         },
         balanceLow, "is smaller than 2000010rune"},
        {"insufficient funds in THORChain's own codespace",
         [](PaymentWorld& w) { w.node.refuseWith = CosmosNodeDouble::Refusal{99, "0rune is smaller than 10rune", "thorchain"}; },
         balanceLow, "0rune is smaller than 10rune"},
        {"fee too low", [](PaymentWorld& w) { w.node.minFee = 3000000; },
         "The fee is too low for the network; nothing was sent.", "insufficient fees; got: 2000000rune"},
        {"memo too long", [](PaymentWorld& w) { w.node.refuseWith = CosmosNodeDouble::Refusal{12, "maximum number of characters is 256 but received 300 characters: memo too large"}; },
         "The memo is too long for this network; nothing was sent.", "received 300 characters"},
        {"mempool full", [](PaymentWorld& w) { w.node.refuseWith = CosmosNodeDouble::Refusal{20, "mempool is full"}; },
         "The network is busy; nothing was sent. Try again later.", "mempool is full"},
        {"an unknown code", [](PaymentWorld& w) { w.node.refuseWith = CosmosNodeDouble::Refusal{77, "handler 0x3f refused: xyz", "thorchain"}; },
         "The network refused the transaction; nothing was sent.", "handler 0x3f refused: xyz"},
        {"the gateway's 400",
         [](PaymentWorld& w) { w.node.broadcastOverride = Reply::json({{"code", 3}, {"message", "tx parse error: xyz"}}, 400); },
         "The network refused the transaction; nothing was sent.", "tx parse error: xyz"},
        {"429", [](PaymentWorld& w) { w.node.broadcastOverride = Reply{429, "slow down", "text/plain"}; },
         "The network refused the transaction; nothing was sent.", "429"},
        {"node unreachable before signing", [](PaymentWorld& w) { w.node.http.stop(); },
         "The network could not be reached; nothing was sent. Try again later.", "Connection error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w("rune");
        c.arrange(w);
        const std::size_t executedBefore = w.node.executed().size();
        PaymentRecord record;
        const SendOutcome out = sendOutcome([&] { return w.send(record); });
        EXPECT_EQ(out.kind, "failed");
        EXPECT_EQ(out.text, c.expected);
        EXPECT_TRUE(w.logged(c.logged)) << "the node's text is logged";
        EXPECT_EQ(w.node.executed().size(), executedBefore);
        // A refusal is final: no look-up was needed to say so.
        EXPECT_TRUE(w.node.http.requests("GET", "/cosmos/tx/v1beta1/txs/" + record.hash).empty());
    }
}

// After a 5xx the look-up decides: a node that took nothing makes it a failure with nothing
// pending; a time-out or dropped connection stays pending whatever the node shows.
TEST(CosmosPayment, AServerErrorWithNothingTakenIsAFailureAfterTheLookUp) {
    using namespace std::chrono;
    struct Case {
        std::string name;
        Reply answer;
        bool taken;
        std::string expected;  // outcome kind
    };
    Reply hanging = Reply{200, "{}", "application/json"};
    hanging.delay = seconds(3);
    const std::vector<Case> cases = {
        {"503, nothing forwarded", Reply{503, "<html>unavailable</html>", "text/html"}, false, "failed"},
        {"503, taken", Reply{503, "<html>unavailable</html>", "text/html"}, true, "sent"},
        {"time-out, nothing taken", hanging, false, "pending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w("cacao");
        w.settings.values["cosmos.timeoutMs"] = "1000";
        if (c.taken)
            w.node.answerAfterTaking = [&](const std::string&) { return c.answer; };
        else
            w.node.broadcastOverride = c.answer;
        PaymentRecord record;
        const SendOutcome out = sendOutcome([&] { return w.send(record); });
        EXPECT_EQ(out.kind, c.expected) << out.text;
        if (out.kind == "failed") {
            EXPECT_EQ(out.text, "The network did not take the transaction; nothing was sent. Try again later.");
        } else {
            EXPECT_EQ(out.hash, record.hash);
        }
        EXPECT_FALSE(w.node.http.requests("GET", "/cosmos/tx/v1beta1/txs/" + record.hash).empty());
    }
}

TEST(CosmosPayment, PaymentStateAsksTheNode) {
    struct Case {
        std::string name;
        bool sent;  // a payment the node took; otherwise one it never saw, of sequence 7
        std::function<void(PaymentWorld&, const PaymentRecord&)> arrange;
        std::optional<PaymentState> expected;  // none: the query fails
    };
    const std::string me = accountAddress("kuji");
    const auto nothing = [](PaymentWorld&, const PaymentRecord&) {};
    const std::vector<Case> cases = {
        {"committed", true, nothing, PaymentState::mined},
        // The node shows only what is committed.
        {"waiting in the mempool", true, nothing, PaymentState::unseen},
        // Another transaction took sequence 7 and ours is unknown: it can never be committed.
        {"sequence used by another", false, [&](PaymentWorld& w, const PaymentRecord&) { w.node.setAccount(me, 12, 8); },
         PaymentState::gone},
        {"unknown, sequence still ours", false, nothing, PaymentState::unseen},
        {"look-up fails", true,
         [](PaymentWorld& w, const PaymentRecord& r) {
             w.node.http.enqueue("GET", "/cosmos/tx/v1beta1/txs/" + r.hash, Reply{500, "oops", "text/plain"});
         },
         std::nullopt},
        {"another transaction answered", true,
         [](PaymentWorld& w, const PaymentRecord& r) {
             w.node.http.enqueue("GET", "/cosmos/tx/v1beta1/txs/" + r.hash,
                               Reply::json(cosmosTxResponse(0, std::string(64, 'B'), "[]")));
         },
         std::nullopt},
        {"node down", true, [](PaymentWorld& w, const PaymentRecord&) { w.node.http.stop(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w("kuji");
        w.node.holdCommits(c.name == "waiting in the mempool");
        PaymentRecord record{.hash = std::string(64, 'C'), .from = me, .sequence = "7"};
        if (c.sent) {
            ASSERT_NO_THROW(w.send(record));
        }
        c.arrange(w, record);
        if (c.expected) {
            EXPECT_EQ(w.build()->paymentState(record), *c.expected);
        } else {
            EXPECT_THROW(w.build()->paymentState(record), Failure);
        }
    }
}
