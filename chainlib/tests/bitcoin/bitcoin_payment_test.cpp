// Payments handed to the indexer, on Bitcoin, Litecoin and Dash: the hash reported is the id of
// what was signed, a lost answer is looked up and ends pending rather than failed, a refusal reads
// in the user's words, an output a pending payment spends is never signed again, and the network's
// word on a remembered payment.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitcoin_test_support.h"

using namespace chainlib;
using namespace btctest;
using chainlib::test::Reply;
using doubles::BtcIndexerDouble;

namespace {

const std::string kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";

// A chain whose log lines land in `log`, looking a lost answer up for 300 ms.
std::unique_ptr<Bitcoin> chainLogging(const std::string& chain, const std::string& url,
                                      const std::shared_ptr<std::string>& log,
                                      const std::string& broadcastToken = "") {
    ChainContext c = contextFor(url);
    c.settings.values["bitcoin.lookupIntervalMs"] = "20";
    c.settings.values["bitcoin.lookupLimitMs"] = "300";
    c.settings.values["bitcoin.timeoutMs"] = "1000";
    if (!broadcastToken.empty()) {
        c.settings.values[chain == "dash" ? "bitcoin.dashBroadcastToken" : "bitcoin.broadcastToken"] = broadcastToken;
    }
    c.settings.log = [log](const std::string& line) { *log += line + "\n"; };
    return makeChain(chain, c);
}

std::vector<OutPoint> outPoints(const std::vector<doubles::BtcUtxo>& utxos) {
    std::vector<OutPoint> out;
    for (const auto& u : utxos) out.push_back({u.prevHash, u.outputIndex});
    return out;
}

std::string key(const std::string& chain) { return me(chain)["privateKey"]; }
std::string to(const std::string& chain) { return other(chain)["address"]; }

// A loopback port that was free a moment ago and is closed now: nobody answers there.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace

TEST(BitcoinPayment, TheHashIsThatOfTheSignedTransactionAndALostAnswerIsLookedUp) {
    struct Case {
        const char* name;
        std::function<void(BtcIndexerDouble&)> arrange;
        bool pending;  // NotYetConfirmed rather than the hash
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"taken", [](BtcIndexerDouble&) {}, false, ""},
        {"another hash answered",
         [](BtcIndexerDouble& d) {
             d.afterAccepting([](const Json& answer) {
                 Json changed = answer;
                 changed["tx"]["hash"] = std::string(64, 'f');
                 return Reply::json(changed, 201);
             });
         },
         false, "answered another hash"},
        {"an answer without a hash",
         [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{201, R"({"tx":{}})"}; }); }, false,
         "answered no hash"},
        {"a server error once it was taken, then shown",
         [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{502, "<html>Bad Gateway</html>"}; }); },
         false, "was lost"},
        {"already in the mempool",
         [](BtcIndexerDouble& d) {
             d.afterAccepting([](const Json&) { return Reply::json({{"error", "Transaction already in mempool."}}, 400); });
         },
         false, "already holds"},
        {"a server error once it was taken, not shown yet",
         [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{503, ""}; }, false); }, true,
         "was lost"},
        {"a time-out once it was taken, not shown yet",
         [](BtcIndexerDouble& d) {
             d.afterAccepting(
                 [](const Json& answer) {
                     Reply late = Reply::json(answer, 201);
                     late.delay = std::chrono::seconds(5);
                     return late;
                 },
                 false);
         },
         true, "was lost"},
    };
    const std::vector<std::uint64_t> values = {50000, 40000, 60000};  // all three are needed
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain, values);
            c.arrange(*indexer);
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord record;
            std::string hash;
            try {
                hash = obj->makeTransation(key(chain), to(chain), "140000", {.record = &record});
                EXPECT_FALSE(c.pending);
            } catch (const NotYetConfirmed& e) {
                hash = e.hash();
                EXPECT_TRUE(c.pending) << e.what();
                EXPECT_NE(std::string(e.what()).find(hash), std::string::npos) << e.what();
            }
            // The id of the transaction the indexer assembled from the signatures, whatever it answered.
            ASSERT_EQ(indexer->broadcastHashes().size(), 1u);
            EXPECT_EQ(hash, indexer->broadcastHashes()[0]);
            EXPECT_EQ(record.hash, hash);
            EXPECT_EQ(record.from, me(chain)["address"]);
            EXPECT_EQ(record.outputs, outPoints(fundingFor(chain, values)));
            EXPECT_NE(log->find(c.logged), std::string::npos) << *log;
            EXPECT_EQ(requestsTo(*indexer, "/txs/send").size(), 1u) << "sent once, never again";

            // Held unconfirmed where the indexer shows it; unseen while it does not yet.
            EXPECT_EQ(obj->paymentState(record), c.pending ? PaymentState::unseen : PaymentState::pending);
            indexer->confirm(hash);
            EXPECT_EQ(obj->paymentState(record), PaymentState::mined);
        }
    }
}

TEST(BitcoinPayment, RefusalsReadInTheUsersWordsAndTheIndexersTextOnlyInTheLog) {
    struct Case {
        const char* name;
        std::function<void(BtcIndexerDouble&)> arrange;
        std::string amount;
        std::string expected;
        std::string indexerText;  // in the log, never in the error ("" when the indexer said nothing)
    };
    auto refuseSend = [](int status, std::string text) {
        return [status, text](BtcIndexerDouble& d) { d.failNextSend(status, Json{{"error", text}}.dump()); };
    };
    const std::string conflict =
        "Part of this balance is already being spent by another payment; nothing was sent. Try again once it is "
        "confirmed.";
    const std::vector<Case> cases = {
        {"not enough funds (two errors)", [](BtcIndexerDouble&) {}, "900000",
         "The balance is not enough for this amount and the network fee; nothing was sent.",
         "Not enough funds in 1 inputs to pay for 1 outputs, missing -602760."},
        {"nothing to spend",
         [](BtcIndexerDouble& d) { d.failNextNew(400, R"({"error":"Unable to find a transaction to spend for address."})"); },
         "1000", "This account has no funds the network lets it spend yet; nothing was sent.",
         "Unable to find a transaction to spend for address."},
        {"an assembly error without text", [](BtcIndexerDouble& d) { d.failNextNew(500, "<html>oops</html>"); }, "1000",
         "Unable to create transaction", ""},
        {"dust", refuseSend(400, "Error sending generated transaction: -26: dust"), "1000",
         "The amount is too small for the network to accept; nothing was sent.", "-26: dust"},
        {"fee too low", refuseSend(400, "Error sending generated transaction: min relay fee not met, 110 < 141"), "1000",
         "The fee is too low for the network to accept this payment; nothing was sent.", "min relay fee not met"},
        {"conflict in the mempool", refuseSend(400, "Error sending generated transaction: txn-mempool-conflict"), "1000",
         conflict, "txn-mempool-conflict"},
        {"inputs spent", refuseSend(400, "Error sending generated transaction: bad-txns-inputs-missingorspent"), "1000",
         conflict, "bad-txns-inputs-missingorspent"},
        {"rate limited", refuseSend(429, "Limits reached."), "1000",
         "The indexer refused the request; nothing was sent. Try again later.", "Limits reached."},
        {"another refusal", refuseSend(400, "Error validating generated transaction: scriptsig-not-pushonly"), "1000",
         "The network refused the transaction; nothing was sent.", "scriptsig-not-pushonly"},
        {"invalid amount", [](BtcIndexerDouble&) {}, "-5", "Invalid amount", ""},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain);
            c.arrange(*indexer);
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            try {
                obj->makeTransation(key(chain), to(chain), c.amount);
                ADD_FAILURE() << "sent";
            } catch (const NotYetConfirmed& e) {
                ADD_FAILURE() << "a refusal reported as pending: " << e.what();
            } catch (const ChainError& e) {
                EXPECT_EQ(std::string(e.what()), c.expected);
            }
            if (!c.indexerText.empty()) {
                EXPECT_NE(log->find(c.indexerText), std::string::npos) << *log;
            }
            // A refusal is final: nothing was taken and nothing is looked up (the only transactions
            // read are those whose outputs the send would spend).
            EXPECT_TRUE(indexer->broadcastHashes().empty());
            for (const auto& r : indexer->requests()) {
                if (r.method == "GET" && r.path.find("/txs/") != std::string::npos) {
                    EXPECT_EQ(r.query, "includeHex=true") << r.path;
                }
            }
        }
    }

    // The estimate reads the indexer's refusal in the same words.
    auto log = std::make_shared<std::string>();
    for (const auto& chain : kChains) {
        auto indexer = indexerFor(chain);
        try {
            chainLogging(chain, indexer->urlTemplate(), log)->getFeeEstimate(key(chain), to(chain), "900000", "");
            ADD_FAILURE() << chain;
        } catch (const ChainError& e) {
            EXPECT_STREQ(e.what(), "The balance is not enough for this amount and the network fee; nothing was sent.");
        }
    }

    // Nobody listening: no answer at all, and nothing signed.
    auto unreachable = chainLogging("bitcoin", "http://127.0.0.1:" + std::to_string(closedPort()) + "/v1/#chainName#/main", log);
    try {
        unreachable->makeTransation(key("bitcoin"), to("bitcoin"), "1000");
        ADD_FAILURE();
    } catch (const ChainError& e) {
        EXPECT_STREQ(e.what(), "Unable to create transaction");
    }
    // A wrong broadcast token is the indexer's refusal; the token it echoes is masked in the log.
    for (const auto& chain : kChains) {
        SCOPED_TRACE(chain);
        auto indexer = indexerFor(chain);
        const std::string wrong = "ffffffffffffffffffffffffffffffff";
        auto wrongToken = chainLogging(chain, indexer->urlTemplate(), log, wrong);
        try {
            wrongToken->makeTransation(key(chain), to(chain), "1000");
            ADD_FAILURE();
        } catch (const ChainError& e) {
            EXPECT_STREQ(e.what(), "The indexer refused the request; nothing was sent. Try again later.");
        }
        EXPECT_NE(log->find("Token *** is invalid."), std::string::npos) << *log;
        EXPECT_EQ(log->find(wrong), std::string::npos) << *log;
    }
}

TEST(BitcoinPayment, AnOutputAPendingPaymentSpendsIsNeverSignedAgain) {
    // The first send spends the first output. A lagging indexer offers it again for the next send;
    // one that has caught up offers the second.
    struct Case {
        const char* name;
        bool caughtUp;
    };
    const std::vector<Case> cases = {{"lagging indexer", false}, {"indexer caught up", true}};
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            const std::vector<std::uint64_t> values = {200000, 200000};
            auto indexer = indexerFor(chain, values);
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord first;
            obj->makeTransation(key(chain), to(chain), "100000", {.record = &first});
            ASSERT_EQ(first.outputs, outPoints(fundingFor(chain, {200000})));
            if (c.caughtUp) indexer->catchUp();

            TransactionOptions options{.avoidOutputs = first.outputs};
            PaymentRecord second;
            options.record = &second;
            if (!c.caughtUp) {
                try {
                    obj->getFeeEstimate(key(chain), to(chain), "100000", options);
                    ADD_FAILURE() << "estimated a send of a pending payment's output";
                } catch (const ChainError& e) {
                    EXPECT_EQ(std::string(e.what()), kPendingSpend);
                }
                try {
                    obj->makeTransation(key(chain), to(chain), "100000", options);
                    ADD_FAILURE() << "signed a pending payment's output again";
                } catch (const ChainError& e) {
                    EXPECT_EQ(std::string(e.what()), kPendingSpend);
                }
                EXPECT_EQ(requestsTo(*indexer, "/txs/send").size(), 1u) << "no second signature left the wallet";
                EXPECT_TRUE(second.hash.empty());
                continue;
            }
            EXPECT_EQ(obj->getFeeEstimate(key(chain), to(chain), "100000", options), "2760");
            obj->makeTransation(key(chain), to(chain), "100000", options);
            ASSERT_EQ(indexer->broadcastHashes().size(), 2u);
            EXPECT_EQ(second.hash, indexer->broadcastHashes()[1]);
            EXPECT_EQ(second.outputs, std::vector<OutPoint>{outPoints(fundingFor(chain, values))[1]});
        }
    }
}

TEST(BitcoinPayment, PaymentStateIsMinedPendingOrGoneOnlyOnProof) {
    using Arrange = std::function<void(BtcIndexerDouble&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        std::function<void(BtcIndexerDouble&)> beforeSend;
        Arrange afterSend;
        PaymentState expected;
    };
    const std::string elsewhere(64, 'e');
    const std::vector<Case> cases = {
        {"in the mempool", nullptr, nullptr, PaymentState::pending},
        {"confirmed", nullptr, [](BtcIndexerDouble& d, const PaymentRecord& r) { d.confirm(r.hash); }, PaymentState::mined},
        {"not yet known to the indexer",
         [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{504, ""}; }, false); }, nullptr,
         PaymentState::unseen},
        {"an output it spends spent by another confirmed transaction", nullptr,
         [&](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, elsewhere, true);
         },
         PaymentState::gone},
        {"not yet known, an output spent by another confirmed transaction",
         [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{504, ""}; }, false); },
         [&](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, elsewhere, true);
         },
         PaymentState::gone},
        {"an output it spends spent by another transaction not yet confirmed", nullptr,
         [&](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, elsewhere, false);
         },
         PaymentState::pending},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain, {200000});
            if (c.beforeSend) c.beforeSend(*indexer);
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord record;
            try {
                obj->makeTransation(key(chain), to(chain), "100000", {.record = &record});
            } catch (const NotYetConfirmed&) {
            }
            ASSERT_FALSE(record.hash.empty());
            if (c.afterSend) c.afterSend(*indexer, record);
            EXPECT_EQ(obj->paymentState(record), c.expected);
        }
    }

    // A failed or foreign answer is no word on the payment.
    auto log = std::make_shared<std::string>();
    const PaymentRecord record{.hash = std::string(64, 'a'), .outputs = {{std::string(64, 'b'), 0}}};
    auto unreachable = chainLogging("bitcoin", "http://127.0.0.1:" + std::to_string(closedPort()) + "/v1/#chainName#/main", log);
    EXPECT_ANY_THROW(unreachable->paymentState(record));
    chainlib::test::HttpDouble foreign;
    foreign.reply("GET", "/v1/btc/main/txs/" + record.hash, Reply::json({{"hash", std::string(64, 'c')}, {"confirmations", 3}}));
    EXPECT_THROW(chainLogging("bitcoin", foreign.url() + "/v1/#chainName#/main", log)->paymentState(record), ChainError);
    foreign.reply("GET", "/v1/btc/main/txs/" + record.hash, Reply{500, "<html>down</html>"});
    EXPECT_ANY_THROW(chainLogging("bitcoin", foreign.url() + "/v1/#chainName#/main", log)->paymentState(record));
    for (const std::string& bad : {std::string("../addrs"), std::string(63, 'a'), std::string(64, 'g')}) {
        EXPECT_THROW(unreachable->paymentState(PaymentRecord{.hash = bad}), ChainError) << bad;
    }
}
