// Payments handed to the indexer, on Bitcoin, Litecoin and Dash: the record with its signed bytes
// is handed over before any byte is posted, only the indexer's refusal fails a payment, every
// other answer is looked up and ends sent or pending with the signed hash, a held payment is
// posted again with the same bytes and let go only on proof, and while one no node shows is held
// a new payment goes only if it spends one of its outputs.

#include <gtest/gtest.h>

#include <chainlib/held_payments.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitcoin_test_support.h"
#include "chains/bitcoin/btc_refusals.h"
#include "doubles/payment_table.h"
#include "doubles/send_outcome.h"

using namespace chainlib;
using namespace btctest;
using chainlib::test::Reply;
using chainlib::test::sendOutcome;
using chainlib::test::SendOutcome;
using doubles::BtcIndexerDouble;

namespace {

const std::string kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";
const std::string kSpentText =
    "Part of this balance is already being spent by another payment; nothing was sent. Try again once it is "
    "confirmed.";

// A chain whose log lines land in `log`. A lost answer is looked up four times, a millisecond
// apart: the count, not the time, decides.
std::unique_ptr<Bitcoin> chainLogging(const std::string& chain, const std::string& url,
                                      const std::shared_ptr<std::string>& log,
                                      const std::string& broadcastToken = "") {
    ChainContext c = contextFor(url);
    c.settings.values["bitcoin.lookupIntervalMs"] = "1";
    c.settings.values["bitcoin.lookupLimitMs"] = "3";
    c.settings.values["bitcoin.timeoutMs"] = "2000";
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

// Answers that prove nothing: the payment may or may not have been taken.
struct Uncertain {
    const char* name;
    std::function<Reply()> reply;
};
const std::vector<Uncertain>& uncertainAnswers() {
    static const std::vector<Uncertain> list = {
        {"an unknown error inside a success", [] { return Reply::json({{"error", "Internal error"}}, 201); }},
        {"a 500 with the indexer's error",
         [] { return Reply::json({{"error", "Error sending generated transaction: unexpected EOF"}}, 500); }},
        {"a 503 without a body", [] { return Reply{503, ""}; }},
        {"a gateway's page", [] { return Reply{502, "<html><body>502 Bad Gateway</body></html>", "text/html"}; }},
        {"408", [] { return Reply{408, "Request Timeout", "text/plain"}; }},
        {"429", [] { return Reply::json({{"error", "Limits reached."}}, 429); }},
        {"a dropped connection", [] { return Reply::dropped(); }},
        {"a time-out", [] { return chainlib::test::unanswered(Reply{201, "{}"}); }},
    };
    return list;
}

// The requests that looked transaction `hash` up.
std::size_t lookUps(const BtcIndexerDouble& d, const std::string& hash) { return requestsTo(d, "/txs/" + hash).size(); }

}  // namespace

TEST(BitcoinPayment, TheRecordWithItsSignedBytesIsHandedOverBeforeAnyByteIsPosted) {
    for (const auto& chain : kChains) {
        SCOPED_TRACE(chain);
        auto indexer = indexerFor(chain, {50000, 40000, 60000});
        auto log = std::make_shared<std::string>();
        auto obj = chainLogging(chain, indexer->urlTemplate(), log);
        PaymentRecord handed;
        std::size_t postedBefore = 99;
        TransactionOptions options{.onSigned = [&](const PaymentRecord& r) {
            handed = r;
            postedBefore = requestsTo(*indexer, "/txs/send").size();
        }};
        const std::string hash = obj->makeTransation(key(chain), to(chain), "140000", options);
        EXPECT_EQ(postedBefore, 0u);
        EXPECT_EQ(handed.hash, hash);
        EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{hash});
        EXPECT_EQ(handed.from, me(chain)["address"]);
        EXPECT_EQ(handed.outputs, outPoints(fundingFor(chain, {50000, 40000, 60000})));
        // Exactly what was posted, as lowercase hex.
        const auto sends = requestsTo(*indexer, "/txs/send");
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(handed.signedBytes, toHex(asBytes(sends[0].body)));

        // A caller that cannot store the record stops the send: nothing is posted.
        auto second = indexerFor(chain);
        auto refusing = chainLogging(chain, second->urlTemplate(), log);
        EXPECT_EQ(chainlib::test::whenTheRecordCannotBeStored(
                      [&](const TransactionOptions& o) { refusing->makeTransation(key(chain), to(chain), "1000", o); }),
                  "store full");
        EXPECT_TRUE(requestsTo(*second, "/txs/send").empty());
    }
}

TEST(BitcoinPayment, EachKnownRefusalFailsThePaymentWithNothingHeld) {
    struct Row {
        const char* entry;  // the list entry it belongs to
        int status;
        std::string body;
    };
    auto error = [](const std::string& text) { return Json{{"error", text}}.dump(); };
    const std::vector<Row> rows = {
        {"inputs spent", 400, error("Error sending generated transaction: -25: bad-txns-inputs-missingorspent")},
        {"inputs spent", 400, error("Error sending generated transaction: -25: Missing inputs")},
        {"conflict", 400, error("Error sending generated transaction: -26: TXN-MEMPOOL-CONFLICT")},
        {"conflict", 400, error("-26: insufficient fee, rejecting replacement 4a5b, less fees than conflicting txs")},
        {"not enough funds", 400,
         Json{{"errors", {{{"error", "Not enough funds in 2 inputs to pay for 1 outputs, missing -100."}}}}}.dump()},
        {"not enough funds", 400, error("-25: bad-txns-in-belowout, value in (0.001) < value out (0.002)")},
        {"nothing to spend", 400, error("Unable to find a transaction to spend for address bc1q.")},
        {"dust", 400, error("Error sending generated transaction: -26: DUST")},
        {"fee too low", 400, error("Error sending generated transaction: -26: min relay fee not met, 110 < 141")},
        {"fee too low", 400, error("-26: mempool min fee not met, 100 < 2000")},
        {"fee too low", 400, error("Fee is too low for this transaction.")},
        {"script verification", 400,
         error("-26: mandatory-script-verify-flag-failed (Signature must be zero for failed CHECK(MULTI)SIG operation)")},
        {"script verification", 400, error("Error validating generated transaction: scriptsig-not-pushonly")},
        {"too large", 400, error("-26: tx-size")},
        {"address", 400, error("Unable to create output to Address.")},
        {"indexer refused", 401, error("Token abc is invalid.")},
        {"indexer refused", 402, "Payment Required"},
        {"indexer refused", 403, "<html><body>403 Forbidden</body></html>"},
        {"another refusal", 400, error("Error validating generated transaction: something new")},
        {"another refusal", 404, "<html>Not Found</html>"},
    };
    std::set<std::string> covered;
    for (const auto& row : rows) covered.insert(row.entry);
    chainlib::test::expectARowPerEntry(btc::knownRefusals(), covered);

    for (const auto& chain : kChains) {
        for (const auto& row : rows) {
            SCOPED_TRACE(chain + ": " + row.entry + ": " + row.body);
            const KnownRefusal& entry = chainlib::test::refusalNamed(btc::knownRefusals(), row.entry);
            auto indexer = indexerFor(chain);
            indexer->failNextSend(row.status, row.body);
            auto log = std::make_shared<std::string>();
            PaymentRecord record;
            const SendOutcome out = sendOutcome(
                [&] { return chainLogging(chain, indexer->urlTemplate(), log)->makeTransation(key(chain), to(chain), "1000", {.record = &record}); });
            EXPECT_EQ(out.kind, "failed") << out.text;
            EXPECT_EQ(out.text, entry.userText);
            // The indexer's words stay in the log; nothing was taken and nothing is looked up.
            EXPECT_NE(log->find("refused transaction " + record.hash), std::string::npos) << *log;
            EXPECT_EQ(out.text.find("Error"), std::string::npos);
            EXPECT_TRUE(indexer->broadcastHashes().empty());
            EXPECT_EQ(lookUps(*indexer, record.hash), 0u);
        }
    }
}

// An answer that is no refusal proves nothing: the payment is looked up. Taken and shown: sent.
// Taken but not shown yet: pending with the signed hash, and a retry on its output is refused by
// the node, so the recipient is paid once. Never taken: pending with the signed hash; a retry on
// its output goes, the held one posted again then conflicts with it, and once the retry is in a
// block its re-post proves it gone.
TEST(BitcoinPayment, EveryOtherAnswerIsLookedUpAndThePaymentEndsOnlyOnProof) {
    enum class Fate { takenShown, takenUnseen, notTaken };
    for (const auto& chain : kChains) {
        for (const auto& answer : uncertainAnswers()) {
            // One chain waits out the client's time limit; the others share its path.
            if (std::string(answer.name) == "a time-out" && chain != "bitcoin") continue;
            for (const Fate fate : {Fate::takenShown, Fate::takenUnseen, Fate::notTaken}) {
                const char* fateName = fate == Fate::takenShown ? "taken and shown" : fate == Fate::takenUnseen ? "taken, not shown" : "not taken";
                SCOPED_TRACE(chain + ": " + answer.name + ", " + fateName);
                auto indexer = indexerFor(chain, {200000, 200000});
                if (fate == Fate::notTaken) indexer->loseNextSend(answer.reply());
                else indexer->afterAccepting([&](const Json&) { return answer.reply(); }, fate == Fate::takenShown);
                auto log = std::make_shared<std::string>();
                auto obj = chainLogging(chain, indexer->urlTemplate(), log);
                PaymentRecord held;
                const SendOutcome out = sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); });
                ASSERT_FALSE(held.hash.empty());
                EXPECT_EQ(out.hash, held.hash) << out.text;
                EXPECT_GE(lookUps(*indexer, held.hash), 1u) << "looked up";
                EXPECT_EQ(requestsTo(*indexer, "/txs/send").size(), 1u) << "posted once";
                if (fate == Fate::takenShown) {
                    EXPECT_EQ(out.kind, "sent") << out.text;
                    EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash});
                    continue;
                }
                EXPECT_EQ(out.kind, "pending") << out.text;
                EXPECT_NE(out.text.find(held.hash), std::string::npos);
                EXPECT_EQ(obj->paymentState(held), PaymentState::unseen);

                // The retry (for another amount, so another transaction) may only spend what the
                // held payment spends.
                PaymentRecord retry;
                const SendOutcome again = sendOutcome([&] {
                    return obj->makeTransation(key(chain), to(chain), "90000", {.spendOneOf = {held.outputs}, .record = &retry});
                });
                if (fate == Fate::takenUnseen) {
                    EXPECT_EQ(again.kind, "failed") << again.text;
                    EXPECT_EQ(again.text, kSpentText);
                    EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash}) << "paid once";
                    continue;
                }
                EXPECT_EQ(again.kind, "sent") << again.text;
                EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{retry.hash}) << "paid once";
                EXPECT_EQ(obj->repost(held), PaymentState::pending) << "a waiting conflict proves nothing";
                indexer->confirm(retry.hash);
                EXPECT_EQ(obj->repost(held), PaymentState::gone);
                EXPECT_EQ(obj->paymentState(held), PaymentState::gone);
                EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{retry.hash}) << "paid once";
            }
        }
    }
}

TEST(BitcoinPayment, AHeldPaymentNoNodeShowsLetsOnlyARetryOnItsOutputsGo) {
    struct Case {
        const char* name;
        bool heldOutputOfferedFirst;  // the indexer builds the retry from the held payment's output
        bool alsoAvoided;             // the caller lists that output among those to avoid too
        bool secondHeldElsewhere;     // a second held payment spends an output the retry does not
        std::optional<std::size_t> refusedFor;  // the held payment named; none: it goes
    };
    const std::vector<Case> cases = {
        {"built on other outputs", false, false, false, 0},
        {"built on its output", true, false, false, std::nullopt},
        {"built on its output, listed to avoid as well", true, true, false, std::nullopt},
        {"one held payment of two left out", true, false, true, 1},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            const auto funding = fundingFor(chain, {200000, 200000});
            auto indexer = indexerFor(chain, {200000, 200000});
            indexer->loseNextSend(Reply::dropped());
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            ASSERT_EQ(sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); }).kind,
                      "pending");
            ASSERT_EQ(held.outputs, std::vector<OutPoint>{outPoints(funding)[0]});
            if (!c.heldOutputOfferedFirst) indexer->offerLast(funding[0].prevHash, funding[0].outputIndex);

            TransactionOptions options{.spendOneOf = {held.outputs}};
            if (c.alsoAvoided) options.avoidOutputs = held.outputs;
            if (c.secondHeldElsewhere) options.spendOneOf.push_back({{std::string(64, 'a'), 3}});
            int signedCount = 0;
            options.onSigned = [&](const PaymentRecord&) { ++signedCount; };
            for (const bool estimate : {true, false}) {
                std::optional<std::size_t> named;  // the held payment the refusal names
                const SendOutcome out = sendOutcome([&] {
                    try {
                        return estimate ? obj->getFeeEstimate(key(chain), to(chain), "100000", options)
                                        : obj->makeTransation(key(chain), to(chain), "100000", options);
                    } catch (const SpendsNoHeldOutput& e) {
                        named = e.held();
                        throw;
                    }
                });
                EXPECT_EQ(out.kind, c.refusedFor ? "failed" : "sent") << out.text;
                if (c.refusedFor) {
                    EXPECT_EQ(out.text, kPendingSpend);
                }
                EXPECT_EQ(named, c.refusedFor);
            }
            // Refused before signing: no signature left the wallet.
            EXPECT_EQ(signedCount, c.refusedFor ? 0 : 1);
            EXPECT_EQ(indexer->broadcastHashes().size(), c.refusedFor ? 0u : 1u);
        }
    }
}

TEST(BitcoinPayment, ARepostSendsTheSameBytesAndProvesGoneOnlyWhenItsInputsAreSpent) {
    // The indexer, the chain object and its name, and the held payment.
    using Arrange = std::function<void(BtcIndexerDouble&, Bitcoin&, const std::string&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        bool taken;  // the first post reached the indexer
        Arrange arrange;
        PaymentState expected;
    };
    const auto nothing = [](BtcIndexerDouble&, Bitcoin&, const std::string&, const PaymentRecord&) {};
    const auto retryOnItsOutput = [](bool confirmed) {
        return [confirmed](BtcIndexerDouble& d, Bitcoin& obj, const std::string& chain, const PaymentRecord& held) {
            PaymentRecord retry;
            obj.makeTransation(key(chain), to(chain), "90000", {.spendOneOf = {held.outputs}, .record = &retry});
            if (confirmed) d.confirm(retry.hash);
        };
    };
    const std::vector<Case> cases = {
        {"never taken: taken now", false, nothing, PaymentState::pending},
        {"in the pool", true, nothing, PaymentState::pending},
        {"in a block", true, [](BtcIndexerDouble& d, Bitcoin&, const std::string&, const PaymentRecord& r) { d.confirm(r.hash); },
         PaymentState::mined},
        {"shown, then dropped from the pool", true,
         [](BtcIndexerDouble& d, Bitcoin&, const std::string&, const PaymentRecord& r) { d.dropFromPool(r.hash); },
         PaymentState::pending},
        {"a retry on its output waiting", false, retryOnItsOutput(false), PaymentState::pending},
        {"a retry on its output in a block", false, retryOnItsOutput(true), PaymentState::gone},
        {"its output spent in a block elsewhere", false,
         [](BtcIndexerDouble& d, Bitcoin&, const std::string&, const PaymentRecord& r) {
             d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, std::string(64, 'e'), true);
         },
         PaymentState::gone},
        {"the re-post's answer lost", false,
         [](BtcIndexerDouble& d, Bitcoin&, const std::string&, const PaymentRecord&) { d.loseNextSend(Reply{502, "Bad Gateway"}); },
         PaymentState::pending},
        {"the re-post's connection dropped", false,
         [](BtcIndexerDouble& d, Bitcoin&, const std::string&, const PaymentRecord&) { d.loseNextSend(Reply::dropped()); },
         PaymentState::pending},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain, {200000, 200000});
            if (c.taken) indexer->afterAccepting([](const Json&) { return Reply{503, ""}; }, false);
            else indexer->loseNextSend(Reply{503, ""});
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            ASSERT_EQ(sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); }).kind,
                      "pending");
            c.arrange(*indexer, *obj, chain, held);
            const std::size_t before = requestsTo(*indexer, "/txs/send").size();
            EXPECT_EQ(obj->repost(held), c.expected);
            const auto sends = requestsTo(*indexer, "/txs/send");
            ASSERT_EQ(sends.size(), before + 1);
            EXPECT_EQ(sends.back().body, sends.front().body) << "the same bytes";
            if (c.expected == PaymentState::gone) {
                const auto taken = indexer->broadcastHashes();
                EXPECT_EQ(std::count(taken.begin(), taken.end(), held.hash), 0) << "let go, and never taken";
            }
        }
    }

    // Without its bytes, or with bytes of another transaction, nothing is posted.
    auto indexer = indexerFor("bitcoin");
    auto log = std::make_shared<std::string>();
    auto obj = chainLogging("bitcoin", indexer->urlTemplate(), log);
    PaymentRecord record;
    obj->makeTransation(key("bitcoin"), to("bitcoin"), "1000", {.record = &record});
    for (const PaymentRecord& bad : chainlib::test::spoiledRecords(record, std::string(64, 'a'), "7b7d"))
        EXPECT_THROW(obj->repost(bad), ChainError);
    EXPECT_EQ(requestsTo(*indexer, "/txs/send").size(), 1u);
}

TEST(BitcoinPayment, AssemblyRefusalsReadInTheUsersWords) {
    struct Case {
        const char* name;
        std::function<void(BtcIndexerDouble&)> arrange;
        std::string amount;
        std::string expected;
        std::string indexerText;  // in the log, never in the error ("" when the indexer said nothing)
    };
    const std::vector<Case> cases = {
        {"not enough funds (two errors)", [](BtcIndexerDouble&) {}, "900000",
         "The balance is not enough for this amount and the network fee; nothing was sent.",
         "Not enough funds in 1 inputs to pay for 1 outputs, missing -602760."},
        {"nothing to spend",
         [](BtcIndexerDouble& d) { d.failNextNew(400, R"({"error":"Unable to find a transaction to spend for address."})"); },
         "1000", "This account has no funds the network lets it spend yet; nothing was sent.",
         "Unable to find a transaction to spend for address."},
        {"rate limited",
         [](BtcIndexerDouble& d) { d.failNextNew(429, R"({"error":"Limits reached."})"); }, "1000",
         "The indexer refused the request; nothing was sent. Try again later.", "Limits reached."},
        {"an assembly error without text", [](BtcIndexerDouble& d) { d.failNextNew(500, "<html>oops</html>"); }, "1000",
         "Unable to create transaction", ""},
        {"invalid amount", [](BtcIndexerDouble&) {}, "-5", "Invalid amount", ""},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            auto indexer = indexerFor(chain);
            c.arrange(*indexer);
            auto log = std::make_shared<std::string>();
            const SendOutcome out = sendOutcome(
                [&] { return chainLogging(chain, indexer->urlTemplate(), log)->makeTransation(key(chain), to(chain), c.amount); });
            EXPECT_EQ(out.kind, "failed");
            EXPECT_EQ(out.text, c.expected);
            if (!c.indexerText.empty()) {
                EXPECT_NE(log->find(c.indexerText), std::string::npos) << *log;
            }
            EXPECT_TRUE(requestsTo(*indexer, "/txs/send").empty()) << "nothing signed";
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
                for (const bool estimate : {true, false}) {
                    const SendOutcome out = sendOutcome([&] {
                        return estimate ? obj->getFeeEstimate(key(chain), to(chain), "100000", options)
                                        : obj->makeTransation(key(chain), to(chain), "100000", options);
                    });
                    EXPECT_EQ(out.kind, "failed");
                    EXPECT_EQ(out.text, kPendingSpend);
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
    const auto unseenSend = [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{504, ""}; }, false); };
    const std::vector<Case> cases = {
        {"in the mempool", nullptr, nullptr, PaymentState::pending},
        {"confirmed", nullptr, [](BtcIndexerDouble& d, const PaymentRecord& r) { d.confirm(r.hash); }, PaymentState::mined},
        {"not yet known to the indexer", unseenSend, nullptr, PaymentState::unseen},
        {"shown, then dropped from the pool", nullptr,
         [](BtcIndexerDouble& d, const PaymentRecord& r) { d.dropFromPool(r.hash); }, PaymentState::unseen},
        {"an output it spends spent by another confirmed transaction", nullptr,
         [&](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, elsewhere, true);
         },
         PaymentState::gone},
        {"not yet known, an output spent by another confirmed transaction", unseenSend,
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
            sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &record}); });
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
