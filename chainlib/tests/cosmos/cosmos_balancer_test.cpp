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
// proof read at one height lets it go, in paymentState as in a post of its bytes again.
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
        {"two blocks deep, the index three blocks behind, that block not kept",
         [](CosmosNodeDouble& n) {
             n.advance(2);
             n.lookUpLag = {0, 3};
             n.earliestHeight = 1003;
         },
         PaymentState::pending},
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
        {"no event search, and answers that state no height",
         [](CosmosNodeDouble& n) {
             n.advance(5);
             n.eventSearch = false;
             n.statesHeight = false;
         },
         PaymentState::pending},
        {"no event search, and a node that reads the account at the latest height whatever is asked",
         [](CosmosNodeDouble& n) {
             n.advance(5);
             n.eventSearch = false;
             n.pinsHeight = false;
         },
         PaymentState::pending},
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
// keeps it. Sends of RUNE, CACAO and KUJI, and a swap's deposit.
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
         PaymentState::pending},
        {"its indexer stopped before the payment's block, the block kept", [](CosmosNodeDouble&) {},
         PaymentState::mined},
        {"its indexer stopped, on a node that reads no earlier state", [](CosmosNodeDouble& n) { n.pinsHeight = false; },
         PaymentState::pending},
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
