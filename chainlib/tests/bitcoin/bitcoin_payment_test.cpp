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
#include "chains/bitcoin/btc_transaction.h"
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
        // The tip's height read when it was signed, from which the way forward counts.
        EXPECT_EQ(handed.signedAtHeight, std::to_string(indexer->tip()));
        EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{hash});
        EXPECT_EQ(handed.from, me(chain)["address"]);
        EXPECT_EQ(handed.outputs, outPoints(fundingFor(chain, {50000, 40000, 60000})));
        // The raw transaction the indexer assembled from the posted signatures (witnesses
        // included, as a node takes it), as lowercase hex.
        ASSERT_EQ(requestsTo(*indexer, "/txs/send").size(), 1u);
        EXPECT_EQ(handed.signedBytes, indexer->rawHexOf(hash));

        // A caller that cannot store the record stops the send: nothing is posted.
        auto second = indexerFor(chain);
        auto refusing = chainLogging(chain, second->urlTemplate(), log);
        EXPECT_EQ(chainlib::test::whenTheRecordCannotBeStored(
                      [&](const TransactionOptions& o) { refusing->makeTransation(key(chain), to(chain), "1000", o); }),
                  "store full");
        EXPECT_TRUE(requestsTo(*second, "/txs/send").empty());
    }
}

// Over an indexer that funds the account as the networks do (another wallet's SegWit
// transaction, served with its witness, or a legacy one on Dash): a send; the next send, built
// from the first one's change; and, beside a held payment no node shows that spent the second
// one's change, a payment naming that change.
TEST(BitcoinPayment, SendsSpendTheNetworksFundingAndTheirOwnChange) {
    for (const auto& chain : kChains) {
        SCOPED_TRACE(chain);
        auto indexer = indexerFor(chain, {300000});
        auto log = std::make_shared<std::string>();
        auto obj = chainLogging(chain, indexer->urlTemplate(), log);
        const auto send = [&](const std::string& amount, PaymentRecord& record, TransactionOptions options = {}) {
            options.record = &record;
            return sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), amount, options); });
        };
        PaymentRecord first, second, held, beside;
        EXPECT_EQ(send("100000", first).kind, "sent") << *log;
        EXPECT_EQ(first.outputs, outPoints(fundingFor(chain, {300000})));
        indexer->catchUp();  // what is left is the first send's change
        EXPECT_EQ(send("100000", second).kind, "sent") << *log;
        EXPECT_EQ(second.outputs, (std::vector<OutPoint>{{first.hash, 1}}));

        indexer->catchUp();
        indexer->loseNextSend(Reply{503, ""});
        EXPECT_EQ(send("50000", held).kind, "pending") << *log;
        ASSERT_EQ(held.outputs, (std::vector<OutPoint>{{second.hash, 1}}));
        EXPECT_EQ(obj->paymentState(held), PaymentState::unseen);
        EXPECT_EQ(send("40000", beside, {.spendOneOf = {held.outputs}}).kind, "sent") << *log;
        EXPECT_EQ(beside.outputs, held.outputs) << "takes the held payment's place";

        EXPECT_EQ(indexer->broadcastHashes(), (std::vector<std::string>{first.hash, second.hash, beside.hash}));
        for (const auto& verdict : indexer->sendVerdicts()) EXPECT_EQ(verdict, "");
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
        // The spent reason behind another error first.
        {"inputs spent", 400,
         Json{{"errors", {{{"error", "Error validating generated transaction"}},
                          {{"error", "Error sending generated transaction: -25: bad-txns-inputs-missingorspent"}}}}}
             .dump()},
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
            if (entry.spent) {
                // Also what a node answers for the payment's own bytes once mined: looked up, and
                // with nothing shown anywhere, held under its hash.
                EXPECT_EQ(out.kind, "pending") << out.text;
                EXPECT_EQ(out.hash, record.hash);
                EXPECT_GE(lookUps(*indexer, record.hash), 1u);
                continue;
            }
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
// Taken, its look-up trailing the answer that shows its output spent by it: a node holds it, so it
// is sent and pending, and a retry cannot name its output, so the recipient is paid once. Never
// taken: pending with the signed hash; a retry on its output goes, the held one posted again then
// conflicts with it, and once the retry is deep enough in the chain its re-post proves it gone.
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
                // The retry (for another amount, so another transaction) may only spend what the
                // held payment spends.
                PaymentRecord retry;
                const auto sendRetry = [&] {
                    return sendOutcome([&] {
                        return obj->makeTransation(key(chain), to(chain), "90000", {.spendOneOf = {held.outputs}, .record = &retry});
                    });
                };
                if (fate == Fate::takenUnseen) {
                    EXPECT_EQ(out.kind, "sent") << out.text;
                    EXPECT_EQ(obj->paymentState(held), PaymentState::pending);
                    const SendOutcome again = sendRetry();
                    EXPECT_EQ(again.kind, "failed") << again.text;
                    EXPECT_EQ(again.text, kPendingSpend);
                    EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{held.hash}) << "paid once";
                    continue;
                }
                EXPECT_EQ(out.kind, "pending") << out.text;
                EXPECT_NE(out.text.find(held.hash), std::string::npos);
                EXPECT_EQ(obj->paymentState(held), PaymentState::unseen);
                const SendOutcome again = sendRetry();
                EXPECT_EQ(again.kind, "sent") << again.text;
                EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{retry.hash}) << "paid once";
                EXPECT_EQ(obj->repost(held), PaymentState::pending) << "a waiting conflict proves nothing";
                indexer->confirm(retry.hash);
                EXPECT_EQ(obj->repost(held), PaymentState::pending) << "one block is not deep enough";
                indexer->mine(kGoneDepth - 1);
                EXPECT_EQ(obj->repost(held), PaymentState::gone);
                EXPECT_EQ(obj->paymentState(held), PaymentState::gone);
                EXPECT_EQ(indexer->broadcastHashes(), std::vector<std::string>{retry.hash}) << "paid once";
            }
        }
    }
}

// Beside a held payment no node shows, the new payment names one of its outputs in the skeleton
// request, so it spends it whatever the indexer would pick, and its estimate is priced on that
// very transaction. One that cannot name any is refused before anything is signed.
TEST(BitcoinPayment, AHeldPaymentNoNodeShowsLetsOnlyARetryOnItsOutputsGo) {
    using Arrange = std::function<void(BtcIndexerDouble&, const PaymentRecord& held, TransactionOptions&)>;
    struct Case {
        const char* name;
        Arrange arrange;
        std::optional<std::size_t> refusedFor;  // the held payment named; none: it goes
    };
    const auto offerHeldLast = [](BtcIndexerDouble& d, const PaymentRecord& held, TransactionOptions&) {
        d.offerLast(held.outputs[0].txid, held.outputs[0].index);
    };
    const std::vector<Case> cases = {
        {"the indexer would pick another output first", offerHeldLast, std::nullopt},
        {"the indexer would pick its output anyway", nullptr, std::nullopt},
        {"its output listed to avoid as well",
         [](BtcIndexerDouble&, const PaymentRecord& held, TransactionOptions& o) { o.avoidOutputs = held.outputs; },
         std::nullopt},
        {"two held payments, one spending an output the indexer does not know",
         [](BtcIndexerDouble&, const PaymentRecord&, TransactionOptions& o) { o.spendOneOf.push_back({{std::string(64, 'a'), 3}}); },
         1},
        {"its only output spent by another transaction waiting",
         [](BtcIndexerDouble& d, const PaymentRecord& held, TransactionOptions&) {
             d.spendElsewhere(held.outputs[0].txid, held.outputs[0].index, 0);
         },
         0},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            SCOPED_TRACE(chain + ": " + c.name);
            BtcIndexerDouble::Config config = configFor(chain, {200000, 200000, 50000});
            config.feePerInput = 500;  // a fee that tells one set of inputs from another
            auto indexer = std::make_unique<BtcIndexerDouble>(config);
            indexer->loseNextSend(Reply::dropped());
            auto log = std::make_shared<std::string>();
            auto obj = chainLogging(chain, indexer->urlTemplate(), log);
            PaymentRecord held;
            ASSERT_EQ(sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); }).kind,
                      "pending");
            ASSERT_EQ(held.outputs, std::vector<OutPoint>{outPoints(fundingFor(chain, {200000}))[0]});

            TransactionOptions options{.spendOneOf = {held.outputs}};
            if (c.arrange) c.arrange(*indexer, held, options);
            int signedCount = 0;
            PaymentRecord retry;
            options.record = &retry;
            options.onSigned = [&](const PaymentRecord&) { ++signedCount; };
            std::string estimate;
            for (const bool estimating : {true, false}) {
                std::optional<std::size_t> named;  // the held payment the refusal names
                const SendOutcome out = sendOutcome([&] {
                    try {
                        if (estimating) return estimate = obj->getFeeEstimate(key(chain), to(chain), "100000", options);
                        return obj->makeTransation(key(chain), to(chain), "100000", options);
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
            if (c.refusedFor) continue;
            // Both asked for the same transaction, naming the held output first, and the fee shown
            // is the fee of the transaction signed.
            const auto asked = requestsTo(*indexer, "/txs/new");
            EXPECT_EQ(asked.size(), 3u);
            EXPECT_EQ(asked[asked.size() - 2].body, asked.back().body);
            const Json named = {{"prev_hash", held.outputs[0].txid}, {"output_index", held.outputs[0].index}};
            EXPECT_EQ(asked.back().json()["inputs"], (Json{named, {{"addresses", {me(chain)["address"]}}}}));
            EXPECT_EQ(retry.outputs.empty() ? OutPoint{} : retry.outputs[0], held.outputs[0]);
            const auto sent = requestsTo(*indexer, "/txs/send");
            EXPECT_EQ(estimate, std::to_string(sent.back().json()["tx"]["fees"].get<std::int64_t>()));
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
    // A retry taking its place, `depth` blocks deep (0: waiting).
    const auto retryOnItsOutput = [](int depth) {
        return [depth](BtcIndexerDouble& d, Bitcoin& obj, const std::string& chain, const PaymentRecord& held) {
            PaymentRecord retry;
            obj.makeTransation(key(chain), to(chain), "90000", {.spendOneOf = {held.outputs}, .record = &retry});
            if (depth == 0) return;
            d.confirm(retry.hash);
            d.mine(depth - 1);
        };
    };
    const auto spentElsewhere = [](int depth) {
        return [depth](BtcIndexerDouble& d, Bitcoin&, const std::string&, const PaymentRecord& r) {
            d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, depth);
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
        {"a retry on its output waiting", false, retryOnItsOutput(0), PaymentState::pending},
        {"a retry on its output one block deep", false, retryOnItsOutput(1), PaymentState::pending},
        {"a retry on its output deep enough", false, retryOnItsOutput(kGoneDepth), PaymentState::gone},
        {"its output spent elsewhere, one block short", false, spentElsewhere(kGoneDepth - 1), PaymentState::pending},
        {"its output spent elsewhere, deep enough", false, spentElsewhere(kGoneDepth), PaymentState::gone},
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
            // Taken: its output is shown spent by it, though its look-up finds nothing yet.
            ASSERT_EQ(sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "100000", {.record = &held}); }).kind,
                      c.taken ? "sent" : "pending");
            c.arrange(*indexer, *obj, chain, held);
            const std::size_t before = requestsTo(*indexer, "/txs/push").size();
            EXPECT_EQ(obj->repost(held), c.expected);
            const auto pushes = requestsTo(*indexer, "/txs/push");
            EXPECT_EQ(pushes.size(), before + 1);
            EXPECT_EQ(pushes.empty() ? Json() : pushes.back().json(), (Json{{"tx", held.signedBytes}})) << "the same bytes";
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
    PaymentRecord cut = record;
    cut.signedBytes.resize(cut.signedBytes.size() - 2);
    EXPECT_THROW(obj->repost(cut), ChainError);
    EXPECT_EQ(requestsTo(*indexer, "/txs/send").size(), 1u);
    EXPECT_TRUE(requestsTo(*indexer, "/txs/push").empty());
    // A witness is not part of the id: bytes with a spoiled signature go out, the node refuses
    // them, and the payment stays held.
    btc::RawTx spoiled = btc::parseRawTx(fromHex(record.signedBytes));
    spoiled.witnesses[0][0][10] ^= 1;
    PaymentRecord badWitness = record;
    badWitness.signedBytes = toHex(btc::serializeSigned(spoiled));
    EXPECT_EQ(obj->repost(badWitness), PaymentState::pending);
    EXPECT_EQ(indexer->sendVerdicts().back(), "signature does not verify");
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
        {"invalid amount", [](BtcIndexerDouble&) {}, "-5", "The amount must be a whole number of base units above zero", ""},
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

    // The tip, read just before signing, unreadable: nothing is signed.
    for (const auto& chain : kChains) {
        for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{{200, R"({"height":-1})"}, {503, ""}}) {
            SCOPED_TRACE(chain + ": " + std::to_string(status) + " " + body);
            auto indexer = indexerFor(chain);
            indexer->failNextChainAnswer(status, body);
            bool signedOne = false;
            const SendOutcome out = sendOutcome([&] {
                return chainLogging(chain, indexer->urlTemplate(), log)
                    ->makeTransation(key(chain), to(chain), "1000", {.onSigned = [&](const PaymentRecord&) { signedOne = true; }});
            });
            EXPECT_EQ(out.kind, "failed");
            EXPECT_EQ(out.text, status == 200 ? "The " + chainWord(chain) + " indexer answered no readable tip height"
                                              : "Unable to create transaction");
            EXPECT_FALSE(signedOne);
            EXPECT_TRUE(requestsTo(*indexer, "/txs/send").empty());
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

// Gone only on another transaction taking an output, read from that transaction's own answer at
// the set depth; an output taken by the payment itself, or by another one not yet that deep or
// whose answer trails, means a node holds the payment or something in its place: pending, so that
// callers refuse a new payment naming this one rather than let it try to take an output it cannot.
TEST(BitcoinPayment, PaymentStateIsMinedPendingOrGoneOnlyOnProof) {
    using Arrange = std::function<void(BtcIndexerDouble&, const PaymentRecord&)>;
    struct Case {
        const char* name;
        std::function<void(BtcIndexerDouble&)> beforeSend;
        Arrange afterSend;
        PaymentState expected;
        bool legacyOnly = false;  // input scripts in the transaction id: Dash
    };
    const auto neverTaken = [](BtcIndexerDouble& d) { d.loseNextSend(Reply{504, ""}); };
    const auto takenUnshown = [](BtcIndexerDouble& d) { d.afterAccepting([](const Json&) { return Reply{504, ""}; }, false); };
    const auto spentElsewhere = [](int depth, int lag = 0) {
        return [depth, lag](BtcIndexerDouble& d, const PaymentRecord& r) {
            d.spendElsewhere(r.outputs[0].txid, r.outputs[0].index, depth);
            d.setLookUpLag(lag);
        };
    };
    const std::vector<Case> cases = {
        {"in the mempool", nullptr, nullptr, PaymentState::pending},
        {"confirmed", nullptr, [](BtcIndexerDouble& d, const PaymentRecord& r) { d.confirm(r.hash); }, PaymentState::mined},
        {"never taken", neverTaken, nullptr, PaymentState::unseen},
        {"taken, its look-up trailing the answer that shows its output spent by it", takenUnshown, nullptr,
         PaymentState::pending},
        {"mined, the index a block behind", nullptr,
         [](BtcIndexerDouble& d, const PaymentRecord& r) {
             d.confirm(r.hash);
             d.setLookUpLag(1);
         },
         PaymentState::pending},
        {"shown, then dropped from the pool", nullptr,
         [](BtcIndexerDouble& d, const PaymentRecord& r) { d.dropFromPool(r.hash); }, PaymentState::unseen},
        {"in the mempool, an output spent by another transaction deep enough", nullptr, spentElsewhere(kGoneDepth),
         PaymentState::gone},
        {"never taken, an output spent by another transaction deep enough", neverTaken, spentElsewhere(kGoneDepth),
         PaymentState::gone},
        {"never taken, an output spent by another transaction a block short", neverTaken, spentElsewhere(kGoneDepth - 1),
         PaymentState::pending},
        {"never taken, an output spent by another transaction waiting", neverTaken, spentElsewhere(0), PaymentState::pending},
        {"never taken, the other transaction deep enough but its look-up trailing", neverTaken,
         spentElsewhere(kGoneDepth, kGoneDepth), PaymentState::pending},
        {"mined with its input scripts pushed in another form", nullptr,
         [](BtcIndexerDouble& d, const PaymentRecord& r) { d.mineAltered(r.hash, kGoneDepth); }, PaymentState::mined, true},
    };
    for (const auto& chain : kChains) {
        for (const auto& c : cases) {
            if (c.legacyOnly && chain != "dash") continue;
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

// A fraction of a satoshi or zero would be cut to another amount than asked (a payment of 0 built,
// signed and posted): the send and the estimate refuse it before anything is asked of the indexer,
// on Bitcoin, Litecoin and Dash.
TEST(BitcoinPayment, AnAmountThatIsNoWholeNumberOfBaseUnitsAboveZeroAsksNothing) {
    for (const auto& chain : kChains) {
        auto indexer = indexerFor(chain, {50000, 40000, 60000});
        auto log = std::make_shared<std::string>();
        auto obj = chainLogging(chain, indexer->urlTemplate(), log);
        for (const std::string amount : {"0.001", "0", "0.0", "-1", "1e-3", "1500.5"}) {
            for (const bool estimate : {true, false}) {
                SCOPED_TRACE(chain + (estimate ? ": estimate of " : ": send of ") + amount);
                const SendOutcome out = sendOutcome([&] {
                    return estimate ? obj->getFeeEstimate(key(chain), to(chain), amount, TransactionOptions{})
                                    : obj->makeTransation(key(chain), to(chain), amount);
                });
                EXPECT_EQ(out.kind, "failed");
                EXPECT_EQ(out.text, "The amount must be a whole number of base units above zero");
            }
        }
        EXPECT_TRUE(indexer->requests().empty()) << chain << ": nothing asked of the indexer";
        // The same whole amount in another decimal form is the payment asked for.
        EXPECT_EQ(sendOutcome([&] { return obj->makeTransation(key(chain), to(chain), "1.4e5"); }).kind, "sent") << chain;
    }
}
