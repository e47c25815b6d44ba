// Behind a provider's balancer, Cosmos nodes answer one payment at different heights, and a
// node's transaction index trails its state. A payment the network took is never read as not
// sent, so a user who sends again after a failure pays once; a held payment is let go only on
// another transaction the chain shows taking its sequence deep enough, or its sequence used and
// the payment still unknown that depth later, each read from answers that state their height.
// Swap deposits (MsgDeposit) go the same way.

#include "cosmos_payment_world.h"

#include <chainlib/swaps/maya/maya_swaps.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace chainlib;
using namespace chainlib::test;

namespace {

const char* const kBalanceLow = "The balance is too low for this amount and its fee; nothing was sent.";

// What a node answers the payment's own bytes handed to it a second time, once it has taken them.
Reply sequenceUsed(const std::string& hash) {
    return Reply::json(
        cosmosTxResponse(32, hash, "account sequence mismatch, expected 8, got 7: incorrect account sequence", "sdk"));
}

// A swap's deposit of 5000 base units of the world's coin (CACAO or RUNE) for BTC.
SwapResponse swapDeposit(PaymentWorld& w) {
    ChainFactory& factory = ChainFactory::initialize("maya");
    factory.setSettings(w.settings);
    factory.setRegistry(nullptr);
    factory.setApiToken("token-1");
    factory.setProviderKey("");
    MakeSwapParams p;
    p.from = w.key == "rune" ? SupportedChains::rune : SupportedChains::cacao;
    p.to = SupportedChains::btc;
    p.amount = "5000";
    p.memo = "=:BTC.BTC:bc1qxyz";
    p.destination = "bc1qxyz";
    p.privateKey = w.keyHex();
    return SwapFactory(w.key == "rune" ? SwapperType::thor : SwapperType::maya).make(p);
}

// Every node at the tip again, answering as it should.
void catchUp(CosmosNodeDouble& node) {
    node.lookUpLag = {};
    node.accountLag = {};
    node.answerAfterTaking = nullptr;
    node.refuseWith.reset();
}

struct SendRow {
    std::string name;
    std::function<void(CosmosNodeDouble&)> arrange;
    std::string outcome;                   // of the first send
    std::optional<PaymentState> settled;  // paymentState as the nodes stand; none: not asked
    std::string failure = "";              // the text of a failed send
};

const std::vector<SendRow>& sendRows() {
    static const std::vector<SendRow> rows = {
        {"a 503 after the node took it, committed within the wait, the index 5 blocks behind its state",
         [](CosmosNodeDouble& n) {
             n.lookUpLag = {0, 5};
             n.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
         },
         "pending", PaymentState::pending},
        {"a 503, looked up and searched on a node 5 blocks behind the one that showed the sequence",
         [](CosmosNodeDouble& n) {
             n.lookUpLag = {5, 0};
             n.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
         },
         "pending", PaymentState::pending},
        {"'account sequence mismatch' for its own bytes posted twice by a gateway",
         [](CosmosNodeDouble& n) { n.answerAfterTaking = sequenceUsed; }, "sent", PaymentState::mined},
        {"'account sequence mismatch' for its own bytes, the index 5 blocks behind",
         [](CosmosNodeDouble& n) {
             n.lookUpLag = {0, 5};
             n.answerAfterTaking = sequenceUsed;
         },
         "pending", PaymentState::pending},
        {"'TX ALREADY IN MEMPOOL' in a 400",
         [](CosmosNodeDouble& n) {
             n.answerAfterTaking = [](const std::string&) {
                 return Reply::json({{"code", 3}, {"message", "TX ALREADY IN MEMPOOL"}}, 400);
             };
         },
         "sent", PaymentState::mined},
        {"'Tx already in mempool' in a check result of the chain's own codespace",
         [](CosmosNodeDouble& n) {
             n.answerAfterTaking = [](const std::string& hash) {
                 return Reply::json(cosmosTxResponse(99, hash, "Tx already in mempool", "thorchain"));
             };
         },
         "sent", PaymentState::mined},
        {"the node's check result 'tx already exists in cache' passed on in a 400",
         [](CosmosNodeDouble& n) {
             n.answerAfterTaking = [](const std::string& hash) {
                 return Reply::json(cosmosTxResponse(19, hash, "TX ALREADY EXISTS IN CACHE", "sdk"), 400);
             };
         },
         "sent", PaymentState::mined},
        {"a proxy's text page that says 'tx already in mempool' past its first lines, in a 409",
         [](CosmosNodeDouble& n) {
             n.answerAfterTaking = [](const std::string&) {
                 return Reply{409, std::string(400, ' ') + "upstream: Tx Already In Mempool", "text/plain"};
             };
         },
         "sent", PaymentState::mined},
        // Control: the network never took it.
        {"a refusal no node holds",
         [](CosmosNodeDouble& n) {
             n.refuseWith = CosmosNodeDouble::Refusal{5, "spendable balance 3 is smaller than 10: insufficient funds"};
         },
         "failed", std::nullopt, kBalanceLow},
    };
    return rows;
}

}  // namespace

TEST(CosmosBalancer, APaymentTheNetworkTookIsNeverReadAsNotSent) {
    for (const std::string key : {"cacao", "rune", "kuji"}) {
        for (const auto& row : sendRows()) {
            SCOPED_TRACE(key + ": " + row.name);
            PaymentWorld w(key);
            row.arrange(w.node);
            PaymentRecord record;
            const SendOutcome out = w.send({.record = &record});
            EXPECT_EQ(out.kind, row.outcome) << out.text;
            if (out.kind == "failed") {
                EXPECT_EQ(out.text, row.failure);
            } else {
                EXPECT_EQ(out.hash, record.hash);
            }
            if (row.settled) {
                EXPECT_EQ(w.build()->paymentState(record), *row.settled);
            }
            // The user reads a failure as "nothing was sent" and sends again.
            catchUp(w.node);
            if (out.kind == "failed") {
                EXPECT_EQ(w.send().kind, "sent");
            } else {
                EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
            }
            EXPECT_EQ(w.taken().size(), 1u) << "paid once";
        }
    }
}

// A held payment no node took; another transaction of the account took its sequence (7). Only a
// proof read at one height lets it go, in paymentState as in a post of its bytes again; where no
// answer can prove which transaction took it, it is unproven once deep, never held for good.
TEST(CosmosBalancer, AHeldPaymentIsGoneOnlyOnProofReadAtOneHeight) {
    struct Row {
        std::string name;
        std::function<void(CosmosNodeDouble&)> arrange;
        PaymentState expected;
    };
    const std::vector<Row> rows = {
        {"the transaction that took its sequence two blocks deep", [](CosmosNodeDouble& n) { n.advance(2); },
         PaymentState::gone},
        {"the transaction that took its sequence one block deep", [](CosmosNodeDouble& n) { n.advance(1); },
         PaymentState::pending},
        {"two blocks deep, the index three blocks behind: the block that used its sequence holds the other",
         [](CosmosNodeDouble& n) {
             n.advance(2);
             n.lookUpLag = {0, 3};
         },
         PaymentState::gone},
        // Its sequence used, and nothing the node keeps shows which transaction took it.
        {"two blocks deep, the index three blocks behind, that block not kept",
         [](CosmosNodeDouble& n) {
             n.advance(2);
             n.lookUpLag = {0, 3};
             n.earliestHeight = 1003;
         },
         PaymentState::unproven},
        {"answers that state no height: the latest block's own height measures the depth",
         [](CosmosNodeDouble& n) {
             n.advance(2);
             n.statesHeight = false;
         },
         PaymentState::gone},
        {"no event search: the sequence used two blocks before a look-up that states its height",
         [](CosmosNodeDouble& n) {
             n.advance(2);
             n.eventSearch = false;
         },
         PaymentState::gone},
        {"no event search: the sequence used one block before the look-up",
         [](CosmosNodeDouble& n) {
             n.advance(1);
             n.eventSearch = false;
         },
         PaymentState::pending},
        // The account reads prove nothing there; the blocks from the signing height up show the
        // other transaction of the account at its sequence, each block naming its own height.
        {"no event search, and answers that state no height",
         [](CosmosNodeDouble& n) {
             n.advance(5);
             n.eventSearch = false;
             n.statesHeight = false;
         },
         PaymentState::gone},
        {"no event search, and a node that reads the account at the latest height whatever is asked",
         [](CosmosNodeDouble& n) {
             n.advance(5);
             n.eventSearch = false;
             n.pinsHeight = false;
         },
         PaymentState::gone},
        {"no event search, and a node that keeps no state below the tip, its blocks kept",
         [](CosmosNodeDouble& n) {
             n.advance(5);
             n.eventSearch = false;
             n.stateKeptFrom = 1006;
         },
         PaymentState::gone},
        {"no event search, no state kept and the block that used the sequence not kept",
         [](CosmosNodeDouble& n) {
             n.advance(5);
             n.eventSearch = false;
             n.stateKeptFrom = 1006;
             n.earliestHeight = 1002;
         },
         PaymentState::unproven},
    };
    for (const std::string key : {"cacao", "kuji"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(key + ": " + row.name);
            PaymentWorld w(key);
            w.node.loseNextTransfer(Reply{503, "", "text/plain"});
            PaymentRecord held;
            ASSERT_EQ(w.send({.record = &held}).kind, "pending");
            PaymentRecord other;
            ASSERT_EQ(w.send({.record = &other}, "11").kind, "sent");
            ASSERT_EQ(other.sequence, held.sequence);
            row.arrange(w.node);
            EXPECT_EQ(w.build()->paymentState(held), row.expected);
            EXPECT_EQ(w.build()->repost(held), row.expected);
            EXPECT_EQ(w.taken(), std::vector<std::string>{other.hash}) << "the held payment never taken";
        }
    }
}

// A swap's deposit is a payment like any other: taken by the network, it is pending (or sent),
// never a failure that the user would answer with a second deposit.
TEST(CosmosBalancer, ASwapDepositTheNetworkTookIsNeverAFailure) {
    struct Row {
        std::string name;
        std::function<void(CosmosNodeDouble&)> arrange;
        bool pending;
    };
    const std::vector<Row> rows = {
        {"a 503, committed within the wait, the index 5 blocks behind",
         [](CosmosNodeDouble& n) {
             n.lookUpLag = {0, 5};
             n.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
         },
         true},
        {"'account sequence mismatch' for its own bytes", [](CosmosNodeDouble& n) { n.answerAfterTaking = sequenceUsed; },
         false},
    };
    for (const std::string key : {"cacao", "rune"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(key + ": " + row.name);
            PaymentWorld w(key);
            row.arrange(w.node);
            const auto swap = [&] { return swapDeposit(w); };
            const SwapResponse r = swap();
            EXPECT_FALSE(r.error) << *r.error;
            EXPECT_EQ(r.pending, row.pending);
            catchUp(w.node);
            // What the user does after a failure: swap again.
            if (r.error) swap();
            EXPECT_EQ(w.node.executed().size(), 1u) << "one deposit";
            for (const auto& tx : w.node.executed())
                EXPECT_EQ(tx.messageTypes, std::vector<std::string>{"/types.MsgDeposit"});
            EXPECT_TRUE(r.record);
            if (r.record) {
                EXPECT_EQ(r.hash, r.record->hash);
                EXPECT_EQ(w.build()->paymentState(*r.record), PaymentState::mined);
            }
        }
    }
}

// With the event search refused (a gateway's 501, 403 or 429) and a look-up node whose index lacks
// the payment's block (restored from a snapshot taken after it, or an indexer that stopped before
// it), a payment the network committed is never read gone, however deep its sequence is used: the
// index proves nothing, and the block that used the sequence shows the payment where the node
// keeps it; where it does not, the payment is unproven (its account free, its fate to be checked).
// Sends of RUNE, CACAO and KUJI, and a swap's deposit.
TEST(CosmosBalancer, ACommittedPaymentIsGoneOnlyFromANodeThatCanKnow) {
    struct Node {
        std::string name;
        std::function<void(CosmosNodeDouble&)> arrange;  // once the payment is in block 1001
        PaymentState expected;
    };
    const std::vector<Node> nodes = {
        {"restored from a snapshot taken after the payment's block",
         [](CosmosNodeDouble& n) {
             n.indexStoppedAt.reset();
             n.earliestHeight = 1003;
         },
         PaymentState::unproven},
        {"its indexer stopped before the payment's block, the block kept", [](CosmosNodeDouble&) {},
         PaymentState::mined},
        // Its block, read from the signing height up, holds it, and the block's results say it
        // succeeded.
        {"its indexer stopped, on a node that reads no earlier state", [](CosmosNodeDouble& n) { n.pinsHeight = false; },
         PaymentState::mined},
        {"its indexer stopped, on a node pruned above the payment's block, the blocks kept",
         [](CosmosNodeDouble& n) { n.stateKeptFrom = 1003; }, PaymentState::mined},
        {"its indexer stopped, its state pruned, and no RPC giving the block's results",
         [](CosmosNodeDouble& n) {
             n.stateKeptFrom = 1003;
             n.servesResults = false;
         },
         PaymentState::unproven},
    };
    for (const int refusal : {501, 403, 429}) {
        for (const std::string road : {"rune", "cacao", "kuji", "a deposit"}) {
            for (const auto& node : nodes) {
                SCOPED_TRACE(road + ", search refused with " + std::to_string(refusal) + ", a node " + node.name);
                PaymentWorld w(road == "a deposit" ? "cacao" : road);
                w.node.eventSearch = false;
                w.node.searchRefusal = refusal;
                w.node.indexStoppedAt = 1000;
                w.node.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
                PaymentRecord record;
                if (road == "a deposit") {
                    const SwapResponse r = swapDeposit(w);
                    ASSERT_TRUE(r.pending) << r.error.value_or("");
                    ASSERT_TRUE(r.record);
                    record = *r.record;
                } else {
                    ASSERT_EQ(w.send({.record = &record}).kind, "pending");
                }
                ASSERT_EQ(w.taken(), std::vector<std::string>{record.hash}) << "committed in block 1001";
                w.node.answerAfterTaking = nullptr;
                node.arrange(w.node);
                w.node.advance(5);
                EXPECT_EQ(w.build()->paymentState(record), node.expected);
                EXPECT_EQ(w.build()->repost(record), node.expected);
                EXPECT_EQ(w.taken(), std::vector<std::string>{record.hash}) << "paid once";
            }
        }
    }
}

// A held payment whose sequence is used settles once deep, whatever the node cannot answer: a
// look-up or search that fails (a node whose transaction index is off answers 500) never stops the
// proof from blocks; a sequence used where the payment was signed is followed to the block that
// used it, so a payment committed before its record was stamped still reads mined; and where the
// node keeps no state at the heights asked and offers no search (pruned below the signing height),
// nothing can prove which transaction took it: unproven, never pending for good. Until deep, the
// send and each check read pending.
TEST(CosmosBalancer, AUsedSequenceSettlesTheHeldPaymentOnceDeep) {
    enum class Fate {
        committed,     // the network took the payment; its answer was lost
        stampedLater,  // the same, with no head read at signing: the caller stamps a later height
        takenAfter,    // its post lost; another device's transaction of the account took the sequence
        refused,       // code 32: signed on a sequence a lagging replica read, already taken before
        takenBefore,   // the same, its post lost instead of refused
    };
    const Json indexOff = loadFixture("tx_index_disabled.json", peersDir() + "/../cosmos/answers");
    const auto withoutIndex = [&](CosmosNodeDouble& n) { n.indexOff = Reply::json(indexOff, 500); };
    const auto laggingIndex = [](CosmosNodeDouble& n) {
        n.lookUpLag = {0, 10};
        n.eventSearch = false;
    };
    struct Row {
        std::string name;
        std::function<void(CosmosNodeDouble&)> node;
        Fate fate;
        PaymentState settled;  // `wait` blocks on
        bool pruned = false;   // then restored from a snapshot taken after every commit of the row
        std::uint64_t wait = 2;
    };
    const std::vector<Row> rows = {
        {"index off: the payment committed", withoutIndex, Fate::committed, PaymentState::mined},
        {"index off: another device's transaction took its sequence", withoutIndex, Fate::takenAfter, PaymentState::gone},
        {"index off: refused with code 32", withoutIndex, Fate::refused, PaymentState::gone},
        {"search refused, pruned below the signing height: the payment committed", laggingIndex, Fate::committed,
         PaymentState::unproven, true},
        {"search refused, pruned below the signing height: another device's transaction took its sequence",
         laggingIndex, Fate::takenAfter, PaymentState::unproven, true},
        {"search refused, pruned below the signing height: refused with code 32", laggingIndex, Fate::refused,
         PaymentState::unproven, true},
        {"index lagging, search refused: the payment committed before its record was stamped", laggingIndex,
         Fate::stampedLater, PaymentState::mined},
        {"indexer stopped before it, search refused: the payment committed 100000 blocks before its record was stamped",
         [](CosmosNodeDouble& n) {
             n.indexStoppedAt = 1000;
             n.eventSearch = false;
         },
         Fate::stampedLater, PaymentState::mined, false, 100000},
        {"index lagging, search refused: another device's transaction took its sequence before signing",
         laggingIndex, Fate::takenBefore, PaymentState::gone},
    };
    // A check that throws answers none: it settles nothing.
    const auto checked = [](const std::function<PaymentState()>& check) -> std::optional<PaymentState> {
        try {
            return check();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the check threw: " << e.what();
            return std::nullopt;
        }
    };
    for (const std::string key : {"rune", "cacao", "kuji"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(key + ": " + row.name);
            PaymentWorld w(key);
            row.node(w.node);
            PaymentRecord other;
            if (row.fate == Fate::refused || row.fate == Fate::takenBefore) {
                // Another device's transaction takes sequence 7 first; the payment reads the
                // account from a replica a block behind, and signs on 7 again.
                w.send({.record = &other}, "11");
                w.node.staleAccountReads(1, 1);
            }
            if (row.fate == Fate::takenBefore || row.fate == Fate::takenAfter)
                w.node.loseNextTransfer(Reply{503, "", "text/plain"});
            if (row.fate == Fate::committed || row.fate == Fate::stampedLater)
                w.node.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
            if (row.fate == Fate::stampedLater)
                w.node.http.enqueue("GET", "/cosmos/base/tendermint/v1beta1/blocks/latest", Reply{503, "", "text/plain"});
            PaymentRecord held;
            const SendOutcome out = w.send({.record = &held});
            w.node.answerAfterTaking = nullptr;
            EXPECT_EQ(out.kind, "pending") << out.text;
            EXPECT_EQ(out.hash, held.hash);
            ASSERT_EQ(held.sequence, "7");
            if (row.fate == Fate::refused) {
                const auto submitted = w.node.submitted();
                ASSERT_FALSE(submitted.empty());
                EXPECT_EQ(submitted.back().code, 32) << "the node refused it";
            }
            if (row.fate == Fate::takenAfter) w.send({.record = &other}, "11");
            ASSERT_EQ(other.sequence.value_or(held.sequence.value()), "7");
            // Not yet deep: nothing settles it.
            if (row.fate != Fate::stampedLater) {
                EXPECT_EQ(checked([&] { return w.build()->paymentState(held); }), PaymentState::pending);
            }
            w.node.advance(row.wait);
            if (row.fate == Fate::stampedLater) {
                ASSERT_FALSE(held.signedAtHeight);
                held.signedAtHeight = std::to_string(*w.build()->headHeight());
            }
            // Every commit of the row is in block 1001; the snapshot is of the block after it.
            if (row.pruned) w.node.earliestHeight = 1002;
            const std::size_t before = w.node.http.requests().size();
            EXPECT_EQ(checked([&] { return w.build()->paymentState(held); }), row.settled);
            EXPECT_LE(w.node.http.requests().size() - before, 60u) << "a few dozen requests at most, never one a block";
            EXPECT_EQ(checked([&] { return w.build()->repost(held); }), row.settled);
            const auto taken = w.taken();
            const auto paid = std::count(taken.begin(), taken.end(), held.hash);
            EXPECT_EQ(paid, row.fate == Fate::committed || row.fate == Fate::stampedLater ? 1 : 0) << "taken once at most";
        }
    }
}

// A payment the network took but failed in its block (code 5, insufficient funds: its fee paid,
// nothing else moved) is failed, never mined, on every road that can tell: the look-up by hash,
// the results of the block that holds it (the CometBFT RPC's block_results), found by the
// account's sequence or, behind a pruned node, read from the signing height up. A block body alone
// cannot tell success from failure: unproven. Beside each, the same payment succeeding.
TEST(CosmosBalancer, APaymentTheNetworkTookButFailedIsFailedNeverMined) {
    struct Row {
        std::string name;
        std::function<void(PaymentWorld&)> arrange;  // once the payment is in block 1001
        PaymentState failing;
        PaymentState succeeding;
    };
    const auto noIndex = [](PaymentWorld& w) {
        w.node.indexStoppedAt = 1000;
        w.node.eventSearch = false;
    };
    const std::vector<Row> rows = {
        {"read through the index", [](PaymentWorld&) {}, PaymentState::failed, PaymentState::mined},
        {"read through its block's results, the indexer stopped before it and no event search", noIndex,
         PaymentState::failed, PaymentState::mined},
        {"behind a pruned node: its block read from the signing height up, then its results",
         [&](PaymentWorld& w) {
             noIndex(w);
             w.node.stateKeptFrom = 1003;
         },
         PaymentState::failed, PaymentState::mined},
        {"a block body alone: the RPC gives no results",
         [&](PaymentWorld& w) {
             noIndex(w);
             w.node.servesResults = false;
         },
         PaymentState::unproven, PaymentState::unproven},
        {"a block body alone behind a pruned node: no RPC set",
         [&](PaymentWorld& w) {
             noIndex(w);
             w.node.stateKeptFrom = 1003;
             for (const char* rpc : {"cosmos.thorRpcUrl", "cosmos.mayaRpcUrl", "cosmos.kujiraRpcUrl"}) w.settings.values.erase(rpc);
         },
         PaymentState::unproven, PaymentState::unproven},
    };
    for (const std::string key : {"rune", "cacao", "kuji"}) {
        const std::string denom = key == "kuji" ? "ukuji" : key;
        for (const auto& row : rows) {
            for (const bool failing : {true, false}) {
                SCOPED_TRACE(key + ": " + row.name + (failing ? ", failing" : ", succeeding"));
                PaymentWorld w(key);
                if (failing)
                    w.node.failInBlock = CosmosNodeDouble::Refusal{
                        5, "spendable balance 3" + denom + " is smaller than 10" + denom + ": insufficient funds", "sdk"};
                PaymentRecord record;
                // The node's check takes it; the block fails it.
                ASSERT_EQ(w.send({.record = &record}).kind, "sent");
                w.node.failInBlock.reset();
                row.arrange(w);
                w.node.advance(5);
                const PaymentState expected = failing ? row.failing : row.succeeding;
                EXPECT_EQ(w.build()->paymentState(record), expected);
                EXPECT_EQ(w.build()->repost(record), expected);
                EXPECT_EQ(w.taken(), std::vector<std::string>{record.hash}) << "taken once";
            }
        }
    }
}

// One answer that contradicts another proves nothing, and the proof goes on: the account read at
// pinned heights says the sequence was used in a block whose body holds no transaction of the
// account at it (a replica that served another chain's block, or a block the node garbled); a
// block's results that list another number of transactions than its body; a look-up by hash that
// fails. None lets a held payment go or settles a committed one.
TEST(CosmosBalancer, AnAnswerThatContradictsAnotherEndsNoProof) {
    for (const std::string key : {"rune", "cacao", "kuji"}) {
        const std::string block1001 = "/cosmos/base/tendermint/v1beta1/blocks/1001";
        const Json emptyBlock = {{"block", {{"header", {{"height", "1001"}}}, {"data", {{"txs", Json::array()}}}}}};
        {
            SCOPED_TRACE(key + ": the block the state names holds no transaction of the account");
            PaymentWorld w(key);
            w.node.loseNextTransfer(Reply{503, "", "text/plain"});
            PaymentRecord held;
            ASSERT_EQ(w.send({.record = &held}).kind, "pending");
            PaymentRecord other;
            ASSERT_EQ(w.send({.record = &other}, "11").kind, "sent");
            w.node.eventSearch = false;
            w.node.advance(5);
            // The first check reads it where the state says and from the signing height up; the next,
            // where the state says (the search from the signing height has read past it).
            for (int i = 0; i < 3; ++i) w.node.http.enqueue("GET", block1001, Reply::json(emptyBlock));
            EXPECT_EQ(w.build()->paymentState(held), PaymentState::pending);
            EXPECT_EQ(w.build()->repost(held), PaymentState::pending);
            // Read as it is, the block shows the other transaction took the sequence.
            EXPECT_EQ(w.build()->paymentState(held), PaymentState::gone);
        }
        {
            SCOPED_TRACE(key + ": results for another number of transactions, a look-up that fails");
            PaymentWorld w(key);
            PaymentRecord record;
            ASSERT_EQ(w.send({.record = &record}).kind, "sent");
            w.node.indexOff = Reply{500, "upstream failed", "text/plain"};
            w.node.advance(5);
            const Json twoResults = {{"jsonrpc", "2.0"},
                                     {"id", -1},
                                     {"result", {{"height", "1001"}, {"txs_results", Json::array({Json::object(), Json::object()})}}}};
            w.rpc.enqueue("GET", "/block_results", Reply::json(twoResults));
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::pending) << "asked again at the next check";
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
        }
    }
}

// A swap's deposit on Kujira (a bank transfer with the swap's memo to the vault the swap network
// lists) behind a pruned node that keeps its blocks: proven from the block that holds it, like any
// payment of its family, whether the node's index knows it or not.
TEST(CosmosBalancer, AKujiraSwapDepositBehindAPrunedNodeIsProvenFromItsBlock) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failed in its block" : "succeeded");
        PaymentWorld w("kuji");
        const std::string vault = accountAddress("kuji", 1);
        w.settings.values["swaps.mayaNodeUrl"] = w.node.url();
        w.node.http.reply("GET", "/mayachain/inbound_addresses",
                          Reply::json(Json::array({{{"chain", "KUJI"},
                                                    {"pub_key", "mayapub1addwnpepq"},
                                                    {"address", vault},
                                                    {"halted", false},
                                                    {"global_trading_paused", false},
                                                    {"chain_trading_paused", false},
                                                    {"chain_lp_actions_paused", false},
                                                    {"gas_rate", "3000"},
                                                    {"gas_rate_units", "ukuji"},
                                                    {"dust_threshold", "0"}}})));
        w.node.answerAfterTaking = [](const std::string&) { return Reply{503, "", "text/plain"}; };
        w.node.indexStoppedAt = 1000;
        w.node.eventSearch = false;
        if (failing) w.node.failInBlock = CosmosNodeDouble::Refusal{5, "insufficient funds", "sdk"};
        ChainFactory& factory = ChainFactory::initialize("kujira");
        factory.setSettings(w.settings);
        factory.setRegistry(nullptr);
        factory.setApiToken("token-1");
        factory.setProviderKey("");
        MakeSwapParams p;
        p.from = SupportedChains::kuji;
        p.to = SupportedChains::btc;
        p.amount = "5000";
        p.memo = "=:BTC.BTC:bc1qxyz";
        p.destination = "bc1qxyz";
        p.inboundAddress = vault;
        p.privateKey = w.keyHex();
        const SwapResponse r = SwapFactory(SwapperType::maya).make(p);
        ASSERT_TRUE(r.pending) << r.error.value_or("");
        ASSERT_TRUE(r.record);
        ASSERT_EQ(w.node.executed().size(), 1u);
        EXPECT_EQ(w.node.executed()[0].recipient, vault);
        EXPECT_EQ(w.node.executed()[0].bodyMemo, "=:BTC.BTC:bc1qxyz");
        w.node.answerAfterTaking = nullptr;
        w.node.failInBlock.reset();
        // Pruned: no state below 1003; the deposit is in block 1001.
        w.node.stateKeptFrom = 1003;
        w.node.advance(5);
        const PaymentState expected = failing ? PaymentState::failed : PaymentState::mined;
        EXPECT_EQ(w.build()->paymentState(*r.record), expected);
        EXPECT_EQ(w.build()->repost(*r.record), expected);
    }
}
