// A Solana payment handed to the node: named by its first signature, recorded with its
// blockhash, followed by its signature status when the answer is lost, refused in the user's
// words, and settled by paymentState (gone once its blockhash expired unseen).

#include <gtest/gtest.h>

#include <chainlib/chains/solana/solana.h>
#include "evm/dropping_proxy.h"
#include "sol_rpc_double.h"
#include "doubles/send_outcome.h"
#include "solana/solana_test_support.h"

#include <functional>
#include <memory>
#include <mutex>

using namespace chainlib;
using namespace chainlib::test;

namespace {

using Outcome = SolRpcDouble::Outcome;

struct Logged {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool contains(const std::string& part) {
        std::lock_guard lock(mutex);
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

struct PaymentWorld {
    SolRpcDouble node{rsaTestKey().publicPem};
    std::shared_ptr<Logged> log = std::make_shared<Logged>();
    PaymentWorld() { node.setLamports(me()["address"], 2000000); }

    std::unique_ptr<Solana> build(const std::string& url = "") {
        ChainContext c = contextFor(url.empty() ? node.url() : url);
        c.settings.log = [log = log](const std::string& line) {
            std::lock_guard lock(log->mutex);
            log->lines.push_back(line);
        };
        return std::make_unique<Solana>(c);
    }
    std::string sentSignature() const {
        return node.sent().empty() ? "" : base58Encode(node.sent()[0].signatures[0]);
    }
};

SendOutcome sendFrom(Solana& sol, PaymentRecord& record) {
    return sendOutcome([&] { return sol.makeTransation(me()["keypair"], other()["address"], "1000", {.record = &record}); });
}

Reply rpcError(int code, const std::string& message, int status = 200) {
    return Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", code}, {"message", message}}}}, status);
}

}  // namespace

// The bytes reached the node and only its answer was lost: pending with the signed signature
// while unseen, then mined; never a failure, never sent twice.
TEST(SolanaPayment, ALostAnswerIsPendingWithTheSignatureThenMined) {
    struct Case {
        std::string name;
        std::optional<Reply> answer;  // none: the connection drops once the node has the request
    };
    const std::vector<Case> cases = {
        {"503 from the gateway", Reply{503, "<html>unavailable</html>", "text/html"}},
        {"500 with a JSON-RPC error", rpcError(-32603, "internal error", 500)},
        {"dropped connection", std::nullopt},
        {"already processed", rpcError(-32002, "Transaction simulation failed: This transaction has already been processed")},
        {"another signature", Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"result", "5xYz"}})},
    };
    for (const auto& c : cases) {
        for (const bool seen : {false, true}) {
            SCOPED_TRACE(c.name + (seen ? ", confirmed within the wait" : ", unseen"));
            PaymentWorld w;
            w.node.setOutcome(seen ? Outcome::confirmed : Outcome::never);
            std::unique_ptr<DroppingProxy> lossy;
            if (c.answer) w.node.answerSendWith(c.answer, /*take=*/true);
            else lossy = std::make_unique<DroppingProxy>(w.node.url(), std::set<std::string>{"sendTransaction"});
            auto sol = w.build(lossy ? lossy->url() : "");
            PaymentRecord record;
            const SendOutcome out = sendFrom(*sol, record);
            ASSERT_EQ(w.node.sent().size(), 1u);
            const std::string signature = w.sentSignature();
            EXPECT_EQ(out.kind, seen ? "sent" : "pending") << out.text;
            EXPECT_EQ(out.hash, signature);
            EXPECT_EQ(record.hash, signature);
            EXPECT_EQ(record.from, me()["address"]);
            EXPECT_EQ(record.blockhash, w.node.blockhash());
            if (c.name == "another signature") {
                EXPECT_TRUE(w.log->contains("another signature"));
            }
            if (seen) continue;
            EXPECT_EQ(out.text, "Transaction " + signature +
                                    " was sent but not confirmed within 300 milliseconds; it may still be confirmed later.");
            EXPECT_EQ(sol->paymentState(record), PaymentState::pending);
            w.node.setOutcome(Outcome::confirmed);
            EXPECT_EQ(sol->paymentState(record), PaymentState::mined);
        }
    }
}

// A node's refusal: a failure in the user's words, its own text only in the log, nothing sent.
TEST(SolanaPayment, ADefiniteRefusalIsAFailureInTheUsersWords) {
    const std::string balanceLow = "The balance is too low for this amount and its fee; nothing was sent.";
    const std::string refused = "The network refused the transaction; nothing was sent.";
    struct Case {
        std::string name;
        std::function<void(PaymentWorld&)> arrange;
        std::string expected;
        std::string logged;
    };
    const auto answer = [](Reply r) { return [r](PaymentWorld& w) { w.node.answerSendWith(r, false); }; };
    const std::vector<Case> cases = {
        {"no lamports for the fee", [](PaymentWorld& w) { w.node.setLamports(me()["address"], 100); }, balanceLow,
         "insufficient funds for fee"},
        {"no lamports for the amount", [](PaymentWorld& w) { w.node.setLamports(me()["address"], 5500); }, balanceLow,
         "insufficient lamports"},
        {"no prior credit",
         answer(rpcError(-32002, "Transaction simulation failed: Attempt to debit an account but found no record of a prior credit.")),
         balanceLow, "no record of a prior credit"},
        {"rent", answer(rpcError(-32002, "Transaction simulation failed: Transaction results in an account (1) with insufficient funds for rent")),
         "The transfer would leave an account below the minimum balance Solana requires; nothing was sent.", "(1) with insufficient funds for rent"},
        {"blockhash not found", answer(rpcError(-32002, "Transaction simulation failed: Blockhash not found")),
         "The network moved on before the transaction arrived; nothing was sent. Try again.", "Blockhash not found"},
        {"node behind", answer(rpcError(-32005, "Node is behind by 42 slots")),
         "The network's node is behind; nothing was sent. Try again later.", "behind by 42 slots"},
        {"an unknown refusal", answer(rpcError(-32002, "Transaction simulation failed: program 0x3f says no")), refused,
         "program 0x3f says no"},
        {"429 with a JSON-RPC error", answer(rpcError(429, "Too many requests for a specific RPC call", 429)), refused,
         "Too many requests"},
        {"node unreachable before signing", [](PaymentWorld& w) { w.node.http().stop(); },
         "The network could not be reached; nothing was sent. Try again later.", "Connection error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w;
        c.arrange(w);
        auto sol = w.build();
        PaymentRecord record;
        const SendOutcome out = sendFrom(*sol, record);
        EXPECT_EQ(out.kind, "failed");
        EXPECT_EQ(out.text, c.expected);
        EXPECT_TRUE(w.log->contains(c.logged)) << "the node's text is logged";
        EXPECT_TRUE(w.node.sent().empty());
        // Final at once: no status was asked.
        EXPECT_EQ(count(w.node.methods(), "getSignatureStatuses"), 0);
    }
}

// A transaction whose blockhash expired with its signature unseen can never land: the send is
// a failure with nothing pending, whether the node answered or its answer was lost.
TEST(SolanaPayment, AnExpiredBlockhashWithTheSignatureUnseenIsAFailure) {
    struct Case {
        std::string name;
        std::optional<Reply> answer;  // none: the node answers normally (and then drops it)
        bool expired;
        std::string expected;
    };
    const Reply unavailable{503, "<html>unavailable</html>", "text/html"};
    const std::vector<Case> cases = {
        {"503, nothing forwarded, expired", unavailable, true, "failed"},
        {"503, nothing forwarded, still valid", unavailable, false, "pending"},
        {"accepted, then dropped by the network, expired", std::nullopt, true, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w;
        w.node.setOutcome(Outcome::never);
        w.node.setBlockhashValid(!c.expired);
        if (c.answer) w.node.answerSendWith(c.answer, /*take=*/false);
        auto sol = w.build();
        PaymentRecord record;
        const SendOutcome out = sendFrom(*sol, record);
        EXPECT_EQ(out.kind, c.expected) << out.text;
        if (c.expected == "failed") {
            EXPECT_EQ(out.text, "The network did not take the transaction before it expired; nothing was sent. Try again.");
            EXPECT_EQ(sol->paymentState(record), PaymentState::gone);
        } else {
            EXPECT_EQ(out.hash, record.hash);
        }
        EXPECT_GE(count(w.node.methods(), "isBlockhashValid"), 1);
    }
}

TEST(SolanaPayment, PaymentStateAsksTheNode) {
    struct Case {
        std::string name;
        Outcome outcome;
        int after;  // status queries before "finalized"
        bool blockhashValid;
        std::optional<PaymentState> expected;  // none: the query fails
    };
    const std::vector<Case> cases = {
        {"confirmed", Outcome::confirmed, 0, false, PaymentState::mined},
        {"confirmed with an error: its fee was taken", Outcome::failed, 0, true, PaymentState::mined},
        {"only processed", Outcome::confirmed, 100, true, PaymentState::pending},
        {"unseen, blockhash valid", Outcome::never, 0, true, PaymentState::pending},
        {"unseen, blockhash expired", Outcome::never, 0, false, PaymentState::gone},
        {"node down", Outcome::never, 0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWorld w;
        w.node.setOutcome(Outcome::never);
        auto sol = w.build();
        PaymentRecord record;
        ASSERT_EQ(sendFrom(*sol, record).kind, "pending");
        w.node.setOutcome(c.outcome, c.after);
        w.node.setBlockhashValid(c.blockhashValid);
        if (!c.expected) w.node.http().stop();
        if (c.expected) {
            EXPECT_EQ(sol->paymentState(record), *c.expected);
        } else {
            EXPECT_THROW(sol->paymentState(record), Failure);
        }
    }
    // A record without its blockhash is never proven gone.
    PaymentWorld w;
    w.node.setOutcome(Outcome::never);
    w.node.setBlockhashValid(false);
    EXPECT_EQ(w.build()->paymentState({.hash = "5xYz", .from = me()["address"]}), PaymentState::pending);
}
