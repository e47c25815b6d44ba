// Payments handed to the Cardano indexer: the hash reported is the transaction id of what was
// signed (Blake2b-256 of the body, as cardano-serialization-lib computes it in the keys test), a
// lost answer is looked up on the chain and ends pending rather than failed, a refusal reads in
// the user's words, an output a pending payment spends is never spent again, and the network's
// word on a remembered payment.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cardano_test_support.h"
#include "chains/cardano/cbor.h"

using namespace chainlib;
using namespace adatest;
using chainlib::test::CardanoIndexerDouble;
using chainlib::test::Reply;

namespace {

const std::string kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";

// A chain whose log lines land in `log`, looking a lost answer up for 300 ms.
std::unique_ptr<Cardano> chainLogging(const CardanoIndexerDouble& indexer, const std::shared_ptr<std::string>& log) {
    return makeChain(indexer, kProjectId, [log](ChainSettings& s) {
        s.values["cardano.lookupIntervalMs"] = "20";
        s.values["cardano.lookupLimitMs"] = "300";
        s.values["cardano.timeoutMs"] = "1000";
        s.log = [log](const std::string& line) { *log += line + "\n"; };
    });
}

// The transaction id of a submitted transaction, read from its bytes.
std::string idOf(const std::string& transactionHex) {
    return toHex(blake2b256(cbor::decode(fromHex(transactionHex)).items[0].encoded));
}

Reply indexerError(int status, const std::string& message) {
    return Reply::json({{"status_code", status}, {"error", "Error"}, {"message", message}}, status);
}

// An indexer holding one output of 9 ada of the first wallet, and a chain over it.
struct OneOutput {
    CardanoIndexerDouble indexer{kProjectId};
    std::shared_ptr<std::string> log = std::make_shared<std::string>();
    std::unique_ptr<Cardano> chain;
    std::string seed;

    OneOutput() {
        indexer.addUtxo({address(0), txHash(1), 0, 9000000, {}});
        chain = chainLogging(indexer, log);
        seed = chain->initMnemonic(phrase(0));
    }
};

}  // namespace

TEST(CardanoPayment, TheHashIsTheTransactionIdAndALostAnswerIsLookedUpOnTheChain) {
    struct Case {
        const char* name;
        std::function<void(CardanoIndexerDouble&)> arrange;
        bool pending;  // NotYetConfirmed rather than the hash
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"taken", [](CardanoIndexerDouble&) {}, false, ""},
        {"another hash answered",
         [](CardanoIndexerDouble& d) { d.afterAccepting([](const std::string&) { return Reply::json(Json(std::string(64, 'f'))); }); },
         false, "answered another hash"},
        {"an unreadable success", [](CardanoIndexerDouble& d) { d.afterAccepting([](const std::string&) { return Reply{200, "<p>ok</p>"}; }); },
         false, "unreadable"},
        {"a server error once it was taken, on the chain within the wait",
         [](CardanoIndexerDouble& d) {
             d.afterAccepting([](const std::string&) { return indexerError(500, "Internal Server Error"); }, true);
         },
         false, "was lost"},
        {"a server error once it was taken, not on the chain yet",
         [](CardanoIndexerDouble& d) { d.afterAccepting([](const std::string&) { return Reply{502, "<html>Bad Gateway</html>"}; }); },
         true, "was lost"},
        {"a time-out once it was taken, not on the chain yet",
         [](CardanoIndexerDouble& d) {
             d.afterAccepting([](const std::string& hash) {
                 Reply late = Reply::json(Json(hash));
                 late.delay = std::chrono::seconds(5);
                 return late;
             });
         },
         true, "was lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneOutput one;
        auto& [indexer, log, chain, seed] = one;
        c.arrange(indexer);
        PaymentRecord record;
        std::string hash;
        try {
            hash = chain->makeTransation(seed, kRecipient, "2000000", {.record = &record});
            EXPECT_FALSE(c.pending);
        } catch (const NotYetConfirmed& e) {
            hash = e.hash();
            EXPECT_TRUE(c.pending) << e.what();
            EXPECT_NE(std::string(e.what()).find(hash), std::string::npos) << e.what();
        }
        ASSERT_EQ(indexer.accepted().size(), 1u);
        EXPECT_EQ(hash, idOf(indexer.accepted()[0]));
        EXPECT_EQ(record.hash, hash);
        EXPECT_EQ(record.from, address(0));
        EXPECT_EQ(record.outputs, (std::vector<OutPoint>{{txHash(1), 0}}));
        EXPECT_NE(log->find(c.logged), std::string::npos) << *log;
        EXPECT_EQ(indexer.http.requests("POST", "/api/v0/tx/submit").size(), 1u) << "submitted once, never again";

        const bool onChain = !c.pending && std::string(c.logged) == "was lost";
        // The indexer shows only what is on the chain.
        EXPECT_EQ(chain->paymentState(record), onChain ? PaymentState::mined : PaymentState::unseen);
        indexer.confirm(hash);
        EXPECT_EQ(chain->paymentState(record), PaymentState::mined);
    }
}

TEST(CardanoPayment, RefusalsReadInTheUsersWordsAndTheNodesTextOnlyInTheLog) {
    struct Case {
        const char* name;
        std::function<void(CardanoIndexerDouble&, Cardano&, const std::string& seed)> arrange;
        std::string expected;
        std::string nodeText;  // in the log, never in the error
    };
    auto answerSubmit = [](Reply reply) {
        return [reply](CardanoIndexerDouble& d, Cardano&, const std::string&) {
            d.http.enqueue("POST", "/api/v0/tx/submit", reply);
        };
    };
    const std::vector<Case> cases = {
        {"fee below the node's floor",
         [](CardanoIndexerDouble& d, Cardano& chain, const std::string& seed) {
             chain.getFeeEstimate(seed, kRecipient, "2000000", "");  // parameters cached at 44/155381
             d.minFeeB = 400000;
         },
         "The fee is too low for the network to accept this payment; nothing was sent.", "FeeTooSmallUTxO"},
        {"an output spent by a payment the node holds",
         [](CardanoIndexerDouble&, Cardano& chain, const std::string& seed) {
             // Sent from elsewhere, unknown to the caller: the lagging indexer offers its output again.
             chain.makeTransation(seed, kRecipient, "3000000");
         },
         "Part of this balance is already being spent by another payment; nothing was sent. Try again once it is "
         "confirmed.",
         "BadInputsUTxO"},
        {"mempool full", answerSubmit(indexerError(425, "Mempool is full, please try resubmitting again later.")),
         "The network is busy; nothing was sent. Try again later.", "Mempool is full"},
        {"project over its limit", answerSubmit(indexerError(429, "Project Over Limit")),
         "The Cardano indexer refused the request; nothing was sent. Try again later.", "Project Over Limit"},
        {"another refusal", answerSubmit(indexerError(400, "transaction read error RawCborDecodeError")),
         "The network refused the transaction; nothing was sent.", "RawCborDecodeError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneOutput one;
        auto& [indexer, log, chain, seed] = one;
        c.arrange(indexer, *chain, seed);
        const std::size_t takenBefore = indexer.accepted().size();
        try {
            chain->makeTransation(seed, kRecipient, "2000000");
            ADD_FAILURE() << "sent";
        } catch (const NotYetConfirmed& e) {
            ADD_FAILURE() << "a refusal reported as pending: " << e.what();
        } catch (const ChainError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
        EXPECT_NE(log->find(c.nodeText), std::string::npos) << *log;
        // A refusal is final: nothing was taken and nothing is looked up.
        EXPECT_EQ(indexer.accepted().size(), takenBefore);
        for (const auto& r : indexer.http.requests())
            EXPECT_NE(r.path.rfind("/api/v0/txs/", 0), 0u) << r.path;
    }
}

TEST(CardanoPayment, AnOutputAPendingPaymentSpendsIsNeverSpentAgain) {
    // The indexer lags: it lists the first payment's input until it catches up.
    CardanoIndexerDouble indexer(kProjectId);
    indexer.addUtxo({address(0), txHash(1), 0, 9000000, {}});
    indexer.addUtxo({address(0), txHash(2), 1, 9000000, {}});
    auto log = std::make_shared<std::string>();
    auto chain = chainLogging(indexer, log);
    const std::string seed = chain->initMnemonic(phrase(0));
    PaymentRecord first;
    chain->makeTransation(seed, kRecipient, "2000000", {.record = &first});
    ASSERT_EQ(first.outputs, (std::vector<OutPoint>{{txHash(1), 0}}));

    // The next send is built from the other output, and its estimate sees the same selection.
    TransactionOptions options{.avoidOutputs = first.outputs};
    PaymentRecord second;
    options.record = &second;
    const std::string estimate = chain->getFeeEstimate(seed, kRecipient, "2000000", options);
    chain->makeTransation(seed, kRecipient, "2000000", options);
    EXPECT_EQ(indexer.refused(), std::vector<std::string>{});
    ASSERT_EQ(indexer.accepted().size(), 2u);
    EXPECT_EQ(second.hash, idOf(indexer.accepted()[1]));
    EXPECT_EQ(second.outputs, (std::vector<OutPoint>{{txHash(2), 1}}));
    EXPECT_EQ(toDecimalString(cbor::decode(fromHex(indexer.accepted()[1])).items[0].find(2)->value), estimate);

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
                if (estimateFirst) chain->getFeeEstimate(seed, kRecipient, c.amount, refused);
                else chain->makeTransation(seed, kRecipient, c.amount, refused);
                ADD_FAILURE() << "built from a pending payment's output";
            } catch (const ChainError& e) {
                EXPECT_EQ(std::string(e.what()), kPendingSpend);
            }
        }
    }
    EXPECT_EQ(indexer.http.requests("POST", "/api/v0/tx/submit").size(), 2u);
}

TEST(CardanoPayment, PaymentStateIsMinedPendingOrGoneOnlyOnProof) {
    using Arrange = std::function<void(CardanoIndexerDouble&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        Arrange arrange;
        PaymentState expected;
    };
    const std::string elsewhere(64, 'e');
    const std::vector<Case> cases = {
        {"taken, not on the chain yet", nullptr, PaymentState::unseen},
        {"on the chain", [](CardanoIndexerDouble& d, const PaymentRecord& r) { d.confirm(r.hash); }, PaymentState::mined},
        {"an output it spends consumed on the chain by another transaction",
         [&](CardanoIndexerDouble& d, const PaymentRecord& r) { d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, elsewhere); },
         PaymentState::gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneOutput one;
        PaymentRecord record;
        one.chain->makeTransation(one.seed, kRecipient, "2000000", {.record = &record});
        if (c.arrange) c.arrange(one.indexer, record);
        EXPECT_EQ(one.chain->paymentState(record), c.expected);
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
