// A Solana payment handed to the node: named by its first signature, recorded with its
// blockhash, followed by its signature status when the answer is lost, refused in the user's
// words, and settled by paymentState (gone once its blockhash expired unseen).

#include <gtest/gtest.h>

#include <chainlib/chains/solana/solana.h>
#include "evm/dropping_proxy.h"
#include "sol_rpc_double.h"
#include "doubles/send_outcome.h"
#include "solana/solana_test_support.h"
#include "chains/solana/sol_refusals.h"

#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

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
        // Six looks at the status: enough for every outcome these tests script.
        c.settings.values["solana.confirmPollLimitMs"] = "50";
        c.settings.log = [log = log](const std::string& line) {
            std::lock_guard lock(log->mutex);
            log->lines.push_back(line);
        };
        return std::make_unique<Solana>(c);
    }
    std::string sentSignature() const {
        return node.sent().empty() ? "" : base58Encode(node.sent()[0].signatures[0]);
    }
    // A payment the network takes and shows (sent), or never takes (pending: a 503 after nothing
    // was forwarded); sends are answered as usual after it.
    PaymentRecord send(Solana& sol, bool taken);
    // A node that can know shows the payment mined, and it was paid once.
    void expectMinedAndPaidOnce(const PaymentRecord& record) {
        node.catchUp();
        node.setLedgerKeeps({0});
        EXPECT_EQ(build()->paymentState(record), PaymentState::mined);
        EXPECT_EQ(node.sent().size(), 1u);
        EXPECT_EQ(build()->getBalance(other()["address"]), "1000");
    }
};

SendOutcome sendFrom(Solana& sol, PaymentRecord& record) {
    return sendOutcome([&] { return sol.makeTransation(me()["keypair"], other()["address"], "1000", {.record = &record}); });
}

PaymentRecord PaymentWorld::send(Solana& sol, bool taken) {
    if (!taken) {
        node.setOutcome(Outcome::never);
        node.answerSendWith(Reply{503, "", "text/plain"}, false);
    }
    PaymentRecord record;
    EXPECT_EQ(sendFrom(sol, record).kind, taken ? "sent" : "pending");
    node.answerSendWith(std::nullopt, false);
    return record;
}

// The send ended as `kind`: a failure in the words `failure`, else named by the record's hash.
void expectOutcome(const SendOutcome& out, const PaymentRecord& record, const std::string& kind,
                   const std::string& failure) {
    EXPECT_EQ(out.kind, kind) << out.text;
    if (out.kind == "failed") {
        EXPECT_EQ(out.text, failure);
    } else {
        EXPECT_EQ(out.hash, record.hash);
    }
}

Reply rpcError(int code, const std::string& message, int status = 200) {
    return Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", code}, {"message", message}}}}, status);
}

}  // namespace

// Every answer outside the refusals is followed by the signature's status: sent once the node
// confirms it, pending with the signed signature while unseen, never a failure. A payment the node
// never took is posted again with the same bytes and lands once; one it took is not taken twice.
TEST(SolanaPayment, EveryAnswerOutsideTheRefusalsIsFollowedAndThePaymentLandsOnce) {
    struct Answer {
        std::string name;
        std::optional<Reply> reply;  // none: the connection drops
        bool canBeUntaken = true;
    };
    const std::vector<Answer> answers = {
        {"-32603 Internal error in a 200", rpcError(-32603, "Internal error")},
        {"-32000 upstream request timeout in a 200", rpcError(-32000, "upstream request timeout")},
        {"503 from the gateway", Reply{503, "<html>unavailable</html>", "text/html"}},
        {"502 without a body", Reply{502, "", "text/plain"}},
        {"500 with a JSON-RPC error", rpcError(-32603, "internal error", 500)},
        {"429 with a JSON-RPC error", rpcError(429, "Too many requests for a specific RPC call", 429)},
        {"dropped connection", std::nullopt},
        {"already processed", rpcError(-32002, "Transaction simulation failed: This transaction has already been processed"),
         false},
        {"another signature", Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"result", "5xYz"}}), false},
    };
    enum class Fate { confirmedInTheWait, takenUnseen, notTaken };
    for (const auto& a : answers) {
        for (const Fate fate : {Fate::confirmedInTheWait, Fate::takenUnseen, Fate::notTaken}) {
            if (fate == Fate::notTaken && !a.canBeUntaken) continue;
            SCOPED_TRACE(a.name + (fate == Fate::confirmedInTheWait ? ", confirmed within the wait"
                                   : fate == Fate::takenUnseen     ? ", taken, unseen"
                                                                   : ", not taken"));
            PaymentWorld w;
            const bool taken = fate != Fate::notTaken;
            w.node.setOutcome(fate == Fate::confirmedInTheWait ? Outcome::confirmed : Outcome::never);
            std::unique_ptr<DroppingProxy> lossy;
            if (a.reply) w.node.answerSendWith(a.reply, taken);
            else lossy = std::make_unique<DroppingProxy>(w.node.url(), std::set<std::string>{"sendTransaction"}, taken);
            auto sol = w.build(lossy ? lossy->url() : "");
            PaymentRecord record;
            std::optional<PaymentRecord> handed;
            int sendsBeforeHandOver = -1;
            const SendOutcome out = sendOutcome([&] {
                return sol->makeTransation(me()["keypair"], other()["address"], "1000",
                                           {.record = &record, .onSigned = [&](const PaymentRecord& r) {
                                                handed = r;
                                                sendsBeforeHandOver = count(w.node.methods(), "sendTransaction");
                                            }});
            });
            ASSERT_TRUE(handed);
            EXPECT_EQ(sendsBeforeHandOver, 0);
            const sol::Transaction signedTx = sol::Transaction::deserialize(fromHex(handed->signedBytes));
            const std::string signature = base58Encode(signedTx.signatures[0]);
            EXPECT_EQ(handed->hash, signature);
            EXPECT_EQ(record.hash, signature);
            EXPECT_EQ(record.signedBytes, handed->signedBytes);
            EXPECT_EQ(record.from, me()["address"]);
            EXPECT_EQ(record.blockhash, w.node.blockhash());
            // The blockhash's slot and its last valid height, from the answer that gave it.
            const std::uint64_t blockhashSlot = w.node.slotOfBlockhash(*handed->blockhash);
            EXPECT_EQ(handed->signedAtHeight, std::to_string(blockhashSlot));
            EXPECT_EQ(handed->lastValidBlockHeight, std::to_string(blockhashSlot + 150));
            EXPECT_EQ(w.node.sent().size(), taken ? 1u : 0u);
            if (taken) {
                EXPECT_EQ(w.sentSignature(), signature);
            }
            EXPECT_EQ(out.kind, fate == Fate::confirmedInTheWait ? "sent" : "pending") << out.text;
            EXPECT_EQ(out.hash, signature);
            if (a.name == "another signature") {
                EXPECT_TRUE(w.log->contains("another signature"));
            }
            if (fate == Fate::confirmedInTheWait) continue;
            EXPECT_EQ(out.text, "Transaction " + signature +
                                    " was sent but not confirmed within 50 milliseconds; it may still be confirmed later.");
            EXPECT_EQ(sol->paymentState(record), PaymentState::unseen);
            // Posted again with the same bytes, through a node that answers: taken once.
            w.node.answerSendWith(std::nullopt, false);
            auto direct = w.build();
            EXPECT_EQ(direct->repost(record), PaymentState::pending);
            EXPECT_EQ(direct->repost(record), PaymentState::pending);
            ASSERT_EQ(w.node.sent().size(), 1u);
            EXPECT_EQ(w.sentSignature(), signature);
            w.node.setOutcome(Outcome::confirmed);
            EXPECT_EQ(direct->paymentState(record), PaymentState::mined);
            EXPECT_EQ(direct->getBalance(other()["address"]), "1000");
        }
    }
}

// A held payment posted again: pending unless the node refuses the bytes and the signature's
// status proves it landed or its blockhash expired with it unseen.
TEST(SolanaPayment, APostAgainIsPendingUnlessTheStatusProvesLandedOrExpired) {
    struct Row {
        std::string name;
        std::optional<Reply> answer;  // none: the node takes the bytes
        bool landed;
        bool blockhashValid;
        PaymentState expected;
    };
    const Reply blockhashGone = rpcError(-32002, "Transaction simulation failed: Blockhash not found");
    const std::vector<Row> rows = {
        {"taken", std::nullopt, false, true, PaymentState::pending},
        {"503", Reply{503, "<html>unavailable</html>", "text/html"}, false, false, PaymentState::pending},
        {"unknown error in a 200", rpcError(-32603, "Internal error"), false, false, PaymentState::pending},
        {"blockhash not found, expired and unseen", blockhashGone, false, false, PaymentState::gone},
        {"BLOCKHASH NOT FOUND from a node that lags", rpcError(-32002, "BLOCKHASH NOT FOUND"), false, true,
         PaymentState::pending},
        {"a refusal, the payment landed", rpcError(-32002, "Transaction simulation failed: insufficient funds for fee"),
         true, false, PaymentState::mined},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        w.node.setOutcome(Outcome::confirmed);
        w.node.answerSendWith(Reply{503, "", "text/plain"}, /*take=*/row.landed);
        auto sol = w.build();
        PaymentRecord record;
        ASSERT_EQ(sendFrom(*sol, record).kind, row.landed ? "sent" : "pending");
        w.node.setBlockhashValid(row.blockhashValid);
        w.node.answerSendWith(row.answer, false);
        EXPECT_EQ(sol->repost(record), row.expected);
        EXPECT_EQ(w.node.sent().size(), row.landed || !row.answer ? 1u : 0u);
    }
    // Nothing to post, or bytes that are another payment's: nothing is posted.
    PaymentWorld w;
    auto sol = w.build();
    PaymentRecord record;
    w.node.setOutcome(Outcome::never);
    w.node.answerSendWith(Reply{503, "", "text/plain"}, false);
    ASSERT_EQ(sendFrom(*sol, record).kind, "pending");
    w.node.answerSendWith(std::nullopt, false);
    PaymentRecord bare = record;
    bare.signedBytes.clear();
    EXPECT_THROW(sol->repost(bare), ChainError);
    PaymentRecord stranger = record;
    stranger.hash = "5xYz";
    EXPECT_THROW(sol->repost(stranger), ChainError);
    EXPECT_TRUE(w.node.sent().empty());
}

// The list of refusals: each entry in three letter cases, the way Solana nodes send it (the
// message, or the preflight's details); other answers are not refusals, nor are the answers of a
// node that holds the transaction already or does not know its blockhash, whatever their code.
TEST(SolanaPayment, KnownRefusalsAreReadInEveryLetterCase) {
    const auto& list = sol::refusals();
    struct Row {
        int code;
        std::string message;
        Json data;
        std::size_t entry;
    };
    const std::vector<Row> rows = {
        {-32002, "Transaction simulation failed: Transaction results in an account (1) with insufficient funds for rent",
         nullptr, 0},
        {-32002, "Transaction simulation failed: Insufficient funds for fee", nullptr, 1},
        {-32002, "Transaction simulation failed: Attempt to debit an account but found no record of a prior credit.",
         nullptr, 1},
        {-32002, "Transaction simulation failed: Error processing Instruction 0: custom program error: 0x1", nullptr, 1},
        {-32002, "Transaction simulation failed", {{"logs", {"Transfer: insufficient lamports 100, need 1000"}}}, 1},
        {-32005, "Node is behind by 42 slots", nullptr, 2},
        {-32000, "Node is behind by 42 slots", nullptr, 2},
        {-32003, "Transaction signature verification failure", nullptr, 3},
        {-32000, "Transaction signature verification failure", nullptr, 3},
        {-32002, "Transaction simulation failed: program 0x3f says no", nullptr, 4},
        {-32602, "failed to deserialize transaction", nullptr, 4},
    };
    const auto cased = [](std::string t, int how) {
        for (auto& c : t)
            c = static_cast<char>(how == 1 ? std::tolower(static_cast<unsigned char>(c))
                                  : how == 2 ? std::toupper(static_cast<unsigned char>(c)) : c);
        return t;
    };
    for (const auto& row : rows) {
        for (int how : {0, 1, 2}) {
            SCOPED_TRACE(cased(row.message, how));
            const RPCError e(row.code, cased(row.message, how),
                             row.data.is_null() ? Json() : Json::parse(cased(row.data.dump(), how)));
            EXPECT_EQ(sol::knownRefusal(e), list.at(row.entry).text);
            EXPECT_FALSE(sol::alreadyProcessed(e));
            EXPECT_FALSE(sol::blockhashNotFound(e));
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.entry == i; })) << "no row for " << i;
    // Not refusals: the answer proves nothing of whether the transaction was taken.
    for (const RPCError& e : {RPCError(-32603, "Internal error"), RPCError(-32000, "upstream request timeout"),
                              RPCError(429, "Too many requests for a specific RPC call"), RPCError(0, "")}) {
        EXPECT_FALSE(sol::knownRefusal(e)) << e.what();
    }
    for (const std::string text : {"Transaction simulation failed: This transaction has already been processed",
                                   "THIS TRANSACTION HAS ALREADY BEEN PROCESSED", "AlreadyProcessed",
                                   "Transaction already processed"}) {
        EXPECT_TRUE(sol::alreadyProcessed(RPCError(-32002, text))) << text;
        EXPECT_FALSE(sol::knownRefusal(RPCError(-32002, text))) << text;
    }
    // A preflight that does not know the blockhash: a node behind the one the blockhash came from.
    for (const RPCError& e : {RPCError(-32002, "Transaction simulation failed: Blockhash not found"),
                              RPCError(-32002, "TRANSACTION SIMULATION FAILED: BLOCKHASH NOT FOUND"),
                              RPCError(-32002, "Transaction simulation failed: Error processing Instruction 0",
                                       Json{{"err", "BlockhashNotFound"}})}) {
        EXPECT_TRUE(sol::blockhashNotFound(e)) << e.what();
        EXPECT_FALSE(sol::knownRefusal(e)) << e.what();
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
        {"node behind", answer(rpcError(-32005, "Node is behind by 42 slots")),
         "The network's node is behind; nothing was sent. Try again later.", "behind by 42 slots"},
        {"an unknown refusal", answer(rpcError(-32002, "Transaction simulation failed: program 0x3f says no")), refused,
         "program 0x3f says no"},
        {"400 page", answer(Reply{400, "<html>bad request</html>", "text/html"}), refused, "HTTP status 400"},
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
        {"confirmed with an error: its fee was taken", Outcome::failed, 0, true, PaymentState::failed},
        {"finalized with an error", Outcome::failedFinalized, 0, true, PaymentState::failed},
        {"only processed", Outcome::confirmed, 100, true, PaymentState::pending},
        {"an error at processed: the block may be skipped", Outcome::failed, 100, false, PaymentState::pending},
        {"unseen, blockhash valid", Outcome::never, 0, true, PaymentState::unseen},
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
    EXPECT_EQ(w.build()->paymentState({.hash = "5xYz", .from = me()["address"]}), PaymentState::unseen);
}

// An error counts once the cluster confirmed it: a block only processed may still be skipped and
// the transaction, sent again by the node until its blockhash expires, land in another without it.
// The send is told failed only on an answer at confirmed or finalized, and the held payment's check
// (and a post again that the node refuses) reads every answer as the send does.
TEST(SolanaPayment, AnErrorCountsOnceConfirmedAndTheSendAndTheCheckAgree) {
    struct Row {
        std::string name;
        Outcome outcome;
        int processedFirst;  // status answers at processed before the one at confirmed or finalized
        std::string kind;    // of the send
        PaymentState state;  // of the check after it
    };
    const std::vector<Row> rows = {
        {"an error at processed, then at confirmed", Outcome::failed, 3, "failed", PaymentState::failed},
        {"an error at processed, then at finalized", Outcome::failedFinalized, 3, "failed", PaymentState::failed},
        {"an error at finalized at once", Outcome::failedFinalized, 0, "failed", PaymentState::failed},
        {"an error at processed all through the wait", Outcome::failed, 1000, "pending", PaymentState::pending},
        {"processed, then finalized without an error", Outcome::confirmed, 3, "sent", PaymentState::mined},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        w.node.setOutcome(row.outcome, row.processedFirst);
        auto sol = w.build();
        PaymentRecord record;
        const SendOutcome out = sendFrom(*sol, record);
        expectOutcome(out, record, row.kind, "The transaction failed on the network. Signature: " + record.hash);
        if (row.kind == "failed") {
            // Not before the first answer past processed.
            EXPECT_EQ(count(w.node.methods(), "getSignatureStatuses"), row.processedFirst + 1);
        }
        EXPECT_EQ(sol->paymentState(record), row.state);
        w.node.answerSendWith(rpcError(-32002, "Transaction simulation failed: Blockhash not found"), false);
        EXPECT_EQ(sol->repost(record), row.state);
        if (row.kind == "pending") {
            // The processed block is skipped, and the transaction lands in another without an error.
            w.node.setOutcome(Outcome::confirmed);
            EXPECT_EQ(sol->paymentState(record), PaymentState::mined);
        }
        EXPECT_EQ(w.node.sent().size(), 1u);
    }
}

// A status answer whose slot runs ahead of the data it carries: a proxy stamps its front node's
// slot on statuses served from an index 200 slots behind it. The payment landed, but its status
// there is null, stamped past its blockhash's expiry and within the status cache's span. The null
// is borne out only by the fee payer's transactions, listed at finalized by a node that has
// reached the expiry's slot (minContextSlot) and reaching back to the blockhash's slot: the index
// refuses that listing (-32016), and the payment is pending, never gone and never "nothing was
// sent"; a node at the tip lists it, and it is sent. A list that does not reach back (the payer took
// part in 150 transactions since), or a record that names no sender, proves nothing. Controls: a
// payment the network never took is proven gone as before, now with the listing.
TEST(SolanaPayment, AStatusStampedAheadOfItsDataNeverProvesAPaymentGone) {
    const std::string expired = "The network did not take the transaction before it expired; nothing was sent. Try again.";
    struct Row {
        std::string name;
        bool taken;
        std::size_t listedBy;  // the node that lists the payer's transactions
        int othersOfPayer;     // other transactions of the payer since its blockhash
        std::string kind;      // of the send, whose wait reads the stamped statuses
        PaymentState state;    // of the check after it, on the same nodes
        bool withoutSender = false;
    };
    const std::vector<Row> rows = {
        {"landed; the index lists the payer's transactions", true, 1, 0, "pending", PaymentState::unseen},
        {"landed; the node at the tip lists them", true, 0, 0, "sent", PaymentState::mined},
        {"never taken; the index lists the payer's transactions", false, 1, 0, "pending", PaymentState::unseen},
        {"never taken; the payer took part in 150 transactions since", false, 0, 150, "pending", PaymentState::unseen},
        {"never taken; a record without its sender", false, 0, 0, "failed", PaymentState::unseen, true},
        // Controls: the listing bears the null out.
        {"never taken; the node at the tip lists the payer's transactions", false, 0, 0, "failed", PaymentState::gone},
        {"never taken; the payer took part in 3 transactions since", false, 0, 3, "failed", PaymentState::gone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        // Node 1 is the index, 200 slots behind the front node 0, whose slot the proxy stamps on it.
        w.node.setNodesBehind({0, 200});
        w.node.stampStatusesWith(0);
        w.node.route("getSignatureStatuses", {1});
        w.node.route("getSignaturesForAddress", {row.listedBy});
        // The payment lands 32 slots after its blockhash's; 170 slots pass while the send is answered:
        // the blockhash has expired at finalized, the front node is 202 slots past its slot.
        w.node.setSlotsPerSend(170);
        if (!row.taken) w.node.answerSendWith(Reply{503, "", "text/plain"}, false);
        w.node.addTransactionsOf(me()["address"], row.othersOfPayer);
        auto sol = w.build();
        PaymentRecord record;
        expectOutcome(sendFrom(*sol, record), record, row.kind, expired);
        // The send's own record names its sender; one that does not is never proven gone.
        if (row.withoutSender) record.from.clear();
        EXPECT_EQ(sol->paymentState(record), row.state);
        if (row.taken) {
            w.expectMinedAndPaidOnce(record);
        } else if (row.state == PaymentState::gone) {
            // The listing was asked at finalized, pinned at the slot the expiry was read at, for the payer.
            bool pinned = false;
            for (const auto& r : w.node.http().requests()) {
                const Json request = r.json();
                if (request.value("method", "") != "getSignaturesForAddress") continue;
                const Json& params = request["params"];
                EXPECT_EQ(params[0], me()["address"]);
                EXPECT_EQ(params[1]["commitment"], "finalized");
                pinned = params[1]["minContextSlot"] == w.node.finalizedSlot();
            }
            EXPECT_TRUE(pinned);
        }
    }
}

// Behind a provider's balancer, nodes at different slots answer one payment. A payment the
// network took is never read as not sent: a user who sends again after a failure pays once. It is
// let go only on a blockhash seen expired at finalized with the signature unseen by a look-up read
// at that slot or later, or on a refusal no node holds.
TEST(SolanaPayment, BehindABalancerThePaymentIsLetGoOnlyOnAnExpiryReadAtTheLookUpsSlot) {
    const std::string expired = "The network did not take the transaction before it expired; nothing was sent. Try again.";
    const std::string balanceLow = "The balance is too low for this amount and its fee; nothing was sent.";
    struct Row {
        std::string name;
        std::function<void(SolRpcDouble&)> arrange;
        std::string outcome;                   // of the first send
        std::optional<PaymentState> settled;  // paymentState as the nodes stand; none: not asked
        std::string failure = "";              // the text of a failed send
    };
    const std::vector<Row> rows = {
        {"a node behind the blockhash answers its preflight 'Blockhash not found'; another took the payment",
         [](SolRpcDouble& n) {
             n.setNodesBehind({0, 300});
             n.postSendsTo({0, 1});
         },
         "sent", PaymentState::mined},
        {"'Blockhash not found' in a 400 after the payment was taken",
         [](SolRpcDouble& n) { n.answerSendWith(rpcError(-32002, "Transaction simulation failed: Blockhash not found", 400), true); },
         "sent", PaymentState::mined},
        {"'ALREADY PROCESSED' in a 500",
         [](SolRpcDouble& n) { n.answerSendWith(rpcError(-32002, "TRANSACTION ALREADY PROCESSED", 500), true); }, "sent",
         PaymentState::mined},
        {"expired at finalized on one node, unseen on a node behind the slot it landed at",
         [](SolRpcDouble& n) {
             n.setNodesBehind({0, 300});
             n.answerSendWith(Reply{503, "", "text/plain"}, true);
             n.setSlotsPerSend(200);
             n.route("getSignatureStatuses", {1});
             n.routeBatches({1});
         },
         "pending", PaymentState::unseen},
        {"called invalid by a node behind the blockhash itself, unseen on a node behind the landing",
         [](SolRpcDouble& n) {
             n.setNodesBehind({0, 300, 50});
             n.answerSendWith(Reply{503, "", "text/plain"}, true);
             n.route("isBlockhashValid", {1});
             n.route("getSignatureStatuses", {2});
             n.routeBatches({1});
         },
         "pending", std::nullopt},
        // Controls: the network never took these.
        {"expired at finalized, unseen at a later slot on a node a little behind",
         [](SolRpcDouble& n) {
             n.setNodesBehind({0, 20});
             n.answerSendWith(Reply{503, "", "text/plain"}, false);
             n.setSlotsPerSend(200);
             n.route("getSignatureStatuses", {1});
             n.routeBatches({1});
         },
         "failed", PaymentState::gone, expired},
        {"a refusal no node holds",
         [](SolRpcDouble& n) {
             n.answerSendWith(rpcError(-32002, "Transaction simulation failed: Attempt to debit an account but found no "
                                               "record of a prior credit."),
                              false);
         },
         "failed", std::nullopt, balanceLow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        row.arrange(w.node);
        auto sol = w.build();
        PaymentRecord record;
        const SendOutcome out = sendFrom(*sol, record);
        expectOutcome(out, record, row.outcome, row.failure);
        if (row.settled) {
            EXPECT_EQ(sol->paymentState(record), *row.settled);
        }
        // The user reads a failure as "nothing was sent" and, later, sends again.
        w.node.catchUp();
        w.node.advanceSlots(5);
        if (out.kind == "failed") {
            PaymentRecord retry;
            EXPECT_EQ(sendFrom(*w.build(), retry).kind, "sent");
        } else {
            EXPECT_EQ(w.build()->paymentState(record), PaymentState::mined);
        }
        EXPECT_EQ(w.build()->getBalance(other()["address"]), "1000") << "paid once";
    }
}

// A payment's fate comes only from a node that can know it. Behind a balancer the look-ups reach a
// node behind the blockhash's own slot (one 300 slots behind; at start after a crash, one 20 to 60
// behind with few slots passed), or one whose ledger no longer keeps the slot the payment landed
// at; an older record names no slot of its blockhash. Each reads pending, and the landed payment
// mined once a node that can know answers; the status cache of a node at the tip still lets go of
// one the network never took.
TEST(SolanaPayment, OnlyANodeThatCanKnowProvesAPaymentGone) {
    const auto lookUpsAt = [](std::size_t node) {
        return [node](PaymentWorld& w, PaymentRecord&) {
            for (const char* method : {"getSignatureStatuses", "isBlockhashValid", "getFirstAvailableBlock"})
                w.node.route(method, {node});
            w.node.routeBatches({node});
        };
    };
    const auto olderRecord = [](PaymentRecord& r) {
        r.signedAtHeight.reset();
        r.lastValidBlockHeight.reset();
    };
    struct Row {
        std::string name;
        bool taken;  // the network took the payment: it landed
        std::vector<std::uint64_t> nodesBehind;
        std::uint64_t slotsOn;  // slots after the send
        std::function<void(PaymentWorld&, PaymentRecord&)> then;
        bool viaRepost;
        PaymentState expected;
    };
    std::vector<Row> rows;
    rows.push_back({"landed; look-ups at a node 300 slots behind, 100 slots on", true, {0, 300}, 100, lookUpsAt(1),
                    false, PaymentState::unseen});
    for (const std::uint64_t lag : {20, 40, 60}) {
        for (const bool repost : {false, true}) {
            rows.push_back({"landed; at start after a crash, a node " + std::to_string(lag) + " slots behind, 10 slots on" +
                                (repost ? ", posted again to it" : ""),
                            true, {0, lag}, 10,
                            [=](PaymentWorld& w, PaymentRecord& r) {
                                lookUpsAt(1)(w, r);
                                w.node.postSendsTo({1});
                            },
                            repost, repost ? PaymentState::pending : PaymentState::unseen});
        }
    }
    const auto shortLedger = [](PaymentWorld& w, PaymentRecord&) { w.node.setLedgerKeeps({5000}); };
    rows.push_back({"landed 10000 slots ago; the node's ledger keeps 5000", true, {0}, 10000, shortLedger, false,
                    PaymentState::unseen});
    rows.push_back({"landed 10000 slots ago; the node's ledger keeps 5000; posted again", true, {0}, 10000,
                    [=](PaymentWorld& w, PaymentRecord& r) {
                        shortLedger(w, r);
                        w.node.answerSendWith(rpcError(-32002, "Transaction simulation failed: Blockhash not found"), false);
                    },
                    true, PaymentState::pending});
    rows.push_back({"never taken, expired; the node's ledger starts after the blockhash", false, {0}, 10000, shortLedger,
                    false, PaymentState::unseen});
    rows.push_back({"an older record without the blockhash's slot, never taken, expired at the tip", false, {0}, 400,
                    [=](PaymentWorld&, PaymentRecord& r) { olderRecord(r); }, false, PaymentState::unseen});
    rows.push_back({"an older record with a later slot the app read; a ledger that keeps 5000", false, {0}, 10000,
                    [=](PaymentWorld& w, PaymentRecord& r) {
                        olderRecord(r);
                        r.signedAtHeight = std::to_string(w.node.finalizedSlot() - 100);
                        shortLedger(w, r);
                    },
                    false, PaymentState::unseen});
    // Its blockhash's own slot unknown, no status cache can be placed over it.
    rows.push_back({"an older record with a later slot the app read, expired past it, read at the tip soon after",
                    false, {0}, 200,
                    [=](PaymentWorld& w, PaymentRecord& r) {
                        olderRecord(r);
                        r.signedAtHeight = std::to_string(w.node.finalizedSlot() - 100);
                    },
                    false, PaymentState::unseen});
    // Controls: the status cache of a node at the tip, within its span, proves these gone.
    rows.push_back({"never taken, expired, read at the tip within the status cache's span", false, {0}, 200, {}, false,
                    PaymentState::gone});
    rows.push_back({"never taken, expired, posted again: refused, read at the tip within the status cache's span", false,
                    {0}, 200, {}, true, PaymentState::gone});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        w.node.setNodesBehind(row.nodesBehind);
        auto sol = w.build();
        PaymentRecord record = w.send(*sol, row.taken);
        w.node.advanceSlots(row.slotsOn);
        if (row.then) row.then(w, record);
        EXPECT_EQ(row.viaRepost ? sol->repost(record) : sol->paymentState(record), row.expected);
        if (row.taken) w.expectMinedAndPaidOnce(record);
    }
}

// A null status proves a payment never landed only where a node answers from its status cache:
// read, by the answer's own slot, at or past the blockhash's expiry and no more than
// "solana.statusCacheSlots" past the blockhash's slot. Read later it proves nothing, whatever the
// nodes say of their ledgers: a proxy that splits a batch takes the look-up from a node whose
// ledger starts late and the first block from one with the whole ledger; a node restarted from a
// newer snapshot names block 0 its first with nothing in the gap. A node without history (-32011)
// is asked again without it, and its null proves nothing even within the span. Within the span the
// cache proves a payment the network never took gone, whatever the ledger or the provider's
// batches. Each landed payment reads mined once a node that can know answers.
TEST(SolanaPayment, ANullStatusProvesAPaymentGoneOnlyWithinTheStatusCachesSpan) {
    struct Row {
        std::string name;
        bool taken;
        std::uint64_t slotsOn;  // slots after the send
        std::function<void(SolRpcDouble&)> arrange;
        PaymentState expected;
    };
    // The blockhash's slot is the finalized one at the send, 32 behind the tip: a look-up at the tip
    // is within the cache's 300 slots from it up to 268 slots on, and the blockhash has expired at
    // finalized from 151 slots on.
    const auto splitBatch = [](SolRpcDouble& n) {
        n.splitBatches();
        n.route("getSignatureStatuses", {1});
        n.route("getFirstAvailableBlock", {0});
    };
    const auto snapshotJump = [](SolRpcDouble& n) { n.jumpToSnapshot(0); };
    const auto noHistory = [](SolRpcDouble& n) { n.setHistoryKept(false); };
    const std::string noBatches = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"batch requests are not allowed"}})";
    const std::vector<Row> rows = {
        {"landed; a proxy splits the batch: the look-up at the node whose ledger starts late, the first block at "
         "the whole ledger's",
         true, 10000, splitBatch, PaymentState::unseen},
        {"landed; the node jumped to a newer snapshot and names block 0 its first, the payment in its gap", true, 10000,
         snapshotJump, PaymentState::unseen},
        {"landed; a node without history", true, 10000, noHistory, PaymentState::unseen},
        {"landed; a node without history, read within the cache's span", true, 100, noHistory, PaymentState::mined},
        {"never taken, expired; a node without history, read within the cache's span", false, 200, noHistory,
         PaymentState::unseen},
        {"never taken, expired; read one slot past the cache's span with the whole ledger", false, 269, {},
         PaymentState::unseen},
        // Controls: the status cache proves these gone.
        {"never taken, expired; read at the cache's last slot, the whole ledger, a provider that takes no batch",
         false, 268, [=](SolRpcDouble& n) { n.answerBatchesWith([=](Json) { return Reply{200, noBatches}; }); },
         PaymentState::gone},
        {"never taken, expired; read within the cache's span, the ledgers keep their last 100 slots", false, 200,
         [](SolRpcDouble& n) { n.setLedgerKeeps({100}); }, PaymentState::gone},
        {"never taken, expired; the first look-up from a node behind the expiry, the next from one at the tip", false,
         200,
         [](SolRpcDouble& n) {
             n.setNodesBehind({0, 0, 100});
             n.route("getSignatureStatuses", {2, 0});
         },
         PaymentState::gone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        // Two nodes at the tip; the second keeps the last 5000 slots of the ledger.
        w.node.setNodesBehind({0, 0});
        w.node.setLedgerKeeps({0, 5000});
        auto sol = w.build();
        const PaymentRecord record = w.send(*sol, row.taken);
        w.node.advanceSlots(row.slotsOn);
        if (row.arrange) row.arrange(w.node);
        EXPECT_EQ(sol->paymentState(record), row.expected);
        if (row.expected == PaymentState::gone) {
            // Borne out by a second read: the payer's transactions.
            EXPECT_GE(count(w.node.methods(), "getSignaturesForAddress"), 1);
        }
        if (row.taken) w.expectMinedAndPaidOnce(record);
    }
}

// A node's words are read in whatever form the answer takes (a JSON-RPC error object, an error
// given as a bare string, the phrase only in "data", a gateway's plain text), whatever its HTTP
// status: "already processed" and "Blockhash not found" are looked up, never "nothing was sent";
// a refusal on the list is told in its own words.
TEST(SolanaPayment, HeldPhrasesAndRefusalsAreReadInEveryForm) {
    const std::string balanceLow = "The balance is too low for this amount and its fee; nothing was sent.";
    const std::string refused = "The network refused the transaction; nothing was sent.";
    const auto text = [](int status, const std::string& body) { return Reply{status, body, "text/plain"}; };
    struct Row {
        std::string name;
        Reply answer;
        bool taken;
        std::string kind;
        std::string failure = "";
    };
    const std::vector<Row> rows = {
        {"plain-text 400 'already been processed'", text(400, "This transaction has already been processed"), true, "sent"},
        {"plain-text 400 'Blockhash not found'", text(400, "Transaction simulation failed: Blockhash not found"), true,
         "sent"},
        {"an error given as a bare string in a 400",
         Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", "This transaction has already been processed"}}, 400), true,
         "sent"},
        {"the phrase only in data, in a 400",
         Reply::json({{"jsonrpc", "2.0"}, {"id", 1},
                      {"error", {{"code", -32002}, {"message", "Transaction simulation failed"},
                                 {"data", {{"err", "AlreadyProcessed"}, {"logs", Json::array()}}}}}},
                     400),
         true, "sent"},
        {"a gateway's page in a 502", Reply{502, "<html>upstream said: already processed</html>", "text/html"}, true, "sent"},
        {"plain-text 400 'insufficient funds for fee'", text(400, "Transaction simulation failed: Insufficient funds for fee"),
         false, "failed", balanceLow},
        {"plain-text 400 without a known phrase", text(400, "Bad Request"), false, "failed", refused},
        {"plain-text 429", text(429, "Too many requests"), false, "pending"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaymentWorld w;
        w.node.answerSendWith(row.answer, row.taken);
        if (!row.taken) w.node.setOutcome(Outcome::never);
        auto sol = w.build();
        PaymentRecord record;
        expectOutcome(sendFrom(*sol, record), record, row.kind, row.failure);
        EXPECT_EQ(w.node.sent().size(), row.taken ? 1u : 0u);
    }
}

// The way forward counts slots: the head is the finalized slot, the unit of the record's height,
// and the family's depth ("solana.goneDepth", 1500 unless set) lies past the blockhash's life and
// the status cache's span ("solana.statusCacheSlots", 300 unless set): a payment the network never
// took and no look-up proved gone within that span reads unseen there, and the user is offered a
// way forward.
TEST(SolanaPayment, TheHeadIsTheFinalizedSlotAndTheDepthOutlivesTheBlockhash) {
    PaymentWorld w;
    w.node.setOutcome(Outcome::never);
    w.node.answerSendWith(Reply{503, "", "text/plain"}, false);
    auto sol = w.build();
    EXPECT_EQ(sol->goneDepth(), 1500u);
    PaymentRecord record;
    ASSERT_EQ(sendFrom(*sol, record).kind, "pending");
    const auto head = sol->headHeight();
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, w.node.finalizedSlot());
    EXPECT_EQ(std::to_string(*head), record.signedAtHeight);
    EXPECT_EQ(sol->statusCacheSlots(), 300u);
    EXPECT_GT(sol->goneDepth(), sol->statusCacheSlots());
    w.node.advanceSlots(sol->goneDepth());
    EXPECT_EQ(*sol->headHeight() - std::stoull(*record.signedAtHeight), sol->goneDepth());
    EXPECT_EQ(sol->paymentState(record), PaymentState::unseen);

    // A span set wider reaches further: the same look-up within it proves the payment gone.
    ChainContext wide = contextFor(w.node.url());
    wide.settings.values["solana.statusCacheSlots"] = "1600";
    EXPECT_EQ(Solana(wide).paymentState(record), PaymentState::gone);

    for (const auto& [key, text, value] : std::vector<std::tuple<std::string, std::string, std::optional<std::uint64_t>>>{
             {"solana.goneDepth", "3000", 3000}, {"solana.goneDepth", "0", std::nullopt},
             {"solana.goneDepth", "-5", std::nullopt}, {"solana.goneDepth", "1e3", std::nullopt},
             {"solana.goneDepth", "99999999999", std::nullopt}, {"solana.statusCacheSlots", "150", 150},
             {"solana.statusCacheSlots", "0", std::nullopt}, {"solana.statusCacheSlots", "300 ", std::nullopt},
             {"solana.statusCacheSlots", "99999", std::nullopt}}) {
        ChainContext c = contextFor(w.node.url());
        c.settings.values[key] = text;
        Solana set(c);
        const auto read = [&] { return key == "solana.goneDepth" ? set.goneDepth() : set.statusCacheSlots(); };
        if (value) {
            EXPECT_EQ(read(), *value) << key << "=" << text;
        } else {
            EXPECT_THROW(read(), ChainError) << key << "=" << text;
        }
    }
}
