/*
 * Plays a small Solana cluster behind one JSON-RPC endpoint. There is a single shared ledger of
 * balances, token accounts and landed transactions; a node is just a view of it, some slots behind
 * tip_. A request passes the token check, is given a node by the routes or the send list, and goes
 * to dispatch, which reads the ledger as that node would see it or applies a sent transaction. The
 * slot and route helpers do not lock, so their callers hold mutex_, whereas dispatch,
 * sendTransaction, signaturesFor and apply take it themselves.
 */
#include "sol_rpc_double.h"

#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/jwt.h>

#include <algorithm>

namespace chainlib::test {

namespace {

const std::uint64_t kFeePerSignature = 5000;
// Where the cluster's tip starts, how far the finalized slot trails a node's own, and for how many
// slots after its own a blockhash stays valid.
const std::uint64_t kStartSlot = 311115149;
// At the start a node that is not behind has slot 311115149 and finalized slot 311115117.
const std::uint64_t kFinalityLag = 32;
const std::uint64_t kValidSlots = 150;
// How many slots from the one a transaction landed at a node's status cache shows it.
const std::uint64_t kStatusCacheSlots = 300;

// Little-endian: bytes 01 02 followed by six zeros give 513. The caller makes sure that eight
// bytes follow the offset.
std::uint64_t readU64(const Bytes& d, std::size_t offset) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | d[offset + i];
    return v;
}

// The route key of batch requests: no method is named so.
const std::string kBatchRoute = "(batch)";

// A minContextSlot the node has not reached at the level asked: agave's -32016, naming the slot
// the node is at.
struct SlotNotReached {
    // Kept apart from RpcFailure because its error answer also carries a data member.
    std::uint64_t contextSlot;
};
// Instruction 0 failing with custom error 1, used for each transaction that the chosen outcome
// marks as failed.
const Json kInstructionError = {{"InstructionError", {0, {{"Custom", 1}}}}};

Json rpcAnswer(const Json& id, const Json& result) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

Json rpcErrorAnswer(const Json& id, const RpcFailure& f) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", f.code}, {"message", f.message}}}};
}

Json rpcErrorAnswer(const Json& id, const SlotNotReached& f) {
    return Json{{"jsonrpc", "2.0"},
                {"id", id},
                {"error",
                 {{"code", -32016},
                  {"message", "Minimum context slot has not been reached"},
                  {"data", {{"contextSlot", f.contextSlot}}}}}};
}

// The 165-byte layout of an SPL token account: mint at 0, owner at 32, little-endian amount at 64,
// state at 108. Everything else stays zero, so optional fields such as the delegate read as unset.
// The mint and owner must decode to 32 bytes each to fill their fields.
Bytes tokenAccountData(const SolRpcDouble::TokenAccount& a) {
    Bytes data(165, 0);
    const Bytes mint = base58Decode(a.mint);
    const Bytes owner = base58Decode(a.owner);
    std::copy(mint.begin(), mint.end(), data.begin());
    std::copy(owner.begin(), owner.end(), data.begin() + 32);
    for (int i = 0; i < 8; ++i) data[64 + i] = static_cast<std::uint8_t>(a.amount >> (8 * i));
    data[108] = a.state;
    return data;
}

}  // namespace

SolRpcDouble::SolRpcDouble(std::string publicKeyPem) : publicKeyPem_(std::move(publicKeyPem)), tip_(kStartSlot) {
    http_.handle("POST", "/", [this](const RecordedRequest& r) {
        const std::string auth = r.header("Authorization").value_or("");
        // The 7 skips "Bearer ". This handler reads no claims itself, and a request refused here
        // never reaches the method log.
        if (auth.rfind("Bearer ", 0) != 0 || !jwt::verifyRs256(auth.substr(7), publicKeyPem_)) {
            std::lock_guard lock(mutex_);
            ++unauthorised_;
            return Reply{401, R"({"error":"unauthorised"})"};
        }
        Json request;
        try {
            request = Json::parse(r.body);
        } catch (...) {
            return Reply{400, R"({"error":"bad json"})"};
        }
        // A batch is an array, so it has to branch off before the members of a single call are
        // read.
        if (request.is_array()) return answerBatch(request);
        const Json id = request.value("id", Json());
        const std::string method = request.value("method", "");
        const Json params = request.value("params", Json::array());
        const auto failure = [&](const RpcFailure& f) { return Reply::json(rpcErrorAnswer(id, f)); };
        if (method == "sendTransaction") {
            std::optional<Reply> instead;
            bool take = false;
            std::vector<std::size_t> nodes;
            {
                // The settings are copied so that the lock is free again when dispatch takes it.
                std::lock_guard lock(mutex_);
                instead = sendReply_;
                take = sendReplyTakes_;
                nodes = sendNodes_;
            }
            std::optional<Reply> last;
            // A scripted reply that does not take the transaction leaves the node list empty, so
            // no node sees the send. Otherwise each node gets it in turn and the last one's answer
            // is kept. With nodes 0 and 1 both at the tip, node 0 lands the transaction and the
            // client reads node 1's "already been processed" error.
            for (const std::size_t node : instead && !take ? std::vector<std::size_t>{} : nodes) {
                try {
                    last = Reply::json(rpcAnswer(id, dispatch(method, params, node)));
                } catch (const RpcFailure& f) {
                    last = failure(f);
                } catch (const SlotNotReached& f) {
                    last = Reply::json(rpcErrorAnswer(id, f));
                }
            }
            {
                // The tip moves once per request, after all nodes have had it, and also when the
                // send was refused or answered by script.
                std::lock_guard lock(mutex_);
                tip_ += slotsPerSend_;
            }
            return instead ? *instead : *last;
        }
        try {
            std::size_t node = 0;
            {
                std::lock_guard lock(mutex_);
                node = nextNode(method);
            }
            return Reply::json(rpcAnswer(id, dispatch(request.at("method").get<std::string>(), params, node)));
        } catch (const RpcFailure& f) {
            return failure(f);
        } catch (const SlotNotReached& f) {
            return Reply::json(rpcErrorAnswer(id, f));
        }
    });
}

void SolRpcDouble::setLamports(const std::string& address, std::uint64_t lamports) {
    std::lock_guard lock(mutex_);
    lamports_[address] = lamports;
}

void SolRpcDouble::addTokenAccount(TokenAccount account) {
    std::lock_guard lock(mutex_);
    tokenAccounts_.push_back(std::move(account));
}

// The outcome is read when a status is asked for, so it also changes transactions already sent.
// `after` is compared with a running count of getSignatureStatuses calls, which this does not
// reset.
void SolRpcDouble::setOutcome(Outcome outcome, int after) {
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    confirmAfter_ = after;
}

// The transactions land at the current tip, so a finalized listing shows them only after the tip
// has moved on. Hashing the running size of others_ keeps the signatures distinct across repeated
// calls for one address.
void SolRpcDouble::addTransactionsOf(const std::string& address, int count) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) {
        const std::string signature =
            base58Encode(sha256(asBytes("other-" + address + "-" + std::to_string(others_.size()))));
        others_.push_back({address, signature + signature.substr(0, 20), tip_});
    }
}

// Changes just the context slot of getSignatureStatuses: the statuses still come from the node
// that was routed to, as when a proxy's front node differs from the one that did the lookup.
void SolRpcDouble::stampStatusesWith(std::optional<std::size_t> front) {
    std::lock_guard lock(mutex_);
    stampFrom_ = front;
}

// False forces isBlockhashValid to answer false. True leaves the answer to the slots. Fee queries
// and sends go by the slots in both cases.
void SolRpcDouble::setBlockhashValid(bool valid) {
    std::lock_guard lock(mutex_);
    blockhashValid_ = valid;
}

// The reply stays in force for further sends until it is replaced or catchUp clears it. `take`
// decides whether the nodes still process the transaction behind it.
void SolRpcDouble::answerSendWith(std::optional<Reply> reply, bool take) {
    std::lock_guard lock(mutex_);
    sendReply_ = std::move(reply);
    sendReplyTakes_ = take;
}

// When false, a sent transaction still lands and pays its fee, but moves no funds.
void SolRpcDouble::setApplySent(bool apply) {
    std::lock_guard lock(mutex_);
    applySent_ = apply;
}

void SolRpcDouble::setStrayTokenAccount(bool stray) {
    std::lock_guard lock(mutex_);
    stray_ = stray;
}

void SolRpcDouble::setFeeUnknown(bool unknown) {
    std::lock_guard lock(mutex_);
    feeUnknown_ = unknown;
}

// Asking also registers the hash, so a transaction built on it is accepted although
// getLatestBlockhash was never called.
std::string SolRpcDouble::blockhash() const {
    std::lock_guard lock(mutex_);
    return blockhashAt(finalizedOf(0));
}

// Throws std::out_of_range for a hash this double has not handed out.
std::uint64_t SolRpcDouble::slotOfBlockhash(const std::string& hash) const {
    std::lock_guard lock(mutex_);
    return blockhashes_.at(hash);
}

std::uint64_t SolRpcDouble::finalizedSlot() const {
    std::lock_guard lock(mutex_);
    return finalizedOf(0);
}

// The index is the node's number, so this list also fixes how many nodes exist: using a node
// beyond its end throws.
void SolRpcDouble::setNodesBehind(std::vector<std::uint64_t> slotsBehind) {
    std::lock_guard lock(mutex_);
    behind_ = std::move(slotsBehind);
}

// A value of 0 keeps everything, and nodes past the end of the list share its last entry, so the
// list needs at least one.
void SolRpcDouble::setLedgerKeeps(std::vector<std::uint64_t> slots) {
    std::lock_guard lock(mutex_);
    ledgerKeeps_ = std::move(slots);
}

// A single sendTransaction does not use these routes; it goes to the nodes of postSendsTo. In a
// split batch it does use them.
void SolRpcDouble::route(const std::string& method, std::vector<std::size_t> nodes) {
    std::lock_guard lock(mutex_);
    routes_[method] = std::move(nodes);
}

void SolRpcDouble::routeBatches(std::vector<std::size_t> nodes) {
    std::lock_guard lock(mutex_);
    routes_[kBatchRoute] = std::move(nodes);
}

// Each call then follows the route of its own method. The batch route still moves on one step per
// batch.
void SolRpcDouble::splitBatches() {
    std::lock_guard lock(mutex_);
    splitBatches_ = true;
}

// From now on the node's ledger lacks the slots before its present one. getFirstAvailableBlock
// does not show this gap, since it goes by the retention setting alone.
void SolRpcDouble::jumpToSnapshot(std::size_t node) {
    std::lock_guard lock(mutex_);
    gapEnds_[node] = slotOf(node);
}

// When false, getSignaturesForAddress fails, and so does getSignatureStatuses with a history
// search; a plain status query is still answered.
void SolRpcDouble::setHistoryKept(bool kept) {
    std::lock_guard lock(mutex_);
    historyKept_ = kept;
}

void SolRpcDouble::answerBatchesWith(std::function<Reply(Json answers)> reply) {
    std::lock_guard lock(mutex_);
    batchReply_ = std::move(reply);
}

void SolRpcDouble::postSendsTo(std::vector<std::size_t> nodes) {
    std::lock_guard lock(mutex_);
    sendNodes_ = std::move(nodes);
}

void SolRpcDouble::advanceSlots(std::uint64_t slots) {
    std::lock_guard lock(mutex_);
    tip_ += slots;
}

void SolRpcDouble::setSlotsPerSend(std::uint64_t perSend) {
    std::lock_guard lock(mutex_);
    slotsPerSend_ = perSend;
}

// Puts the cluster's views back in agreement without undoing anything on the ledger. The list of
// nodes keeps its length, so the same node numbers remain usable. Ledger retention, the outcome
// and the blockhash, fee, stray-account and apply switches stay as they were set.
void SolRpcDouble::catchUp() {
    std::lock_guard lock(mutex_);
    std::fill(behind_.begin(), behind_.end(), 0);
    routes_.clear();
    sendNodes_ = {0};
    sendReply_.reset();
    batchReply_ = nullptr;
    splitBatches_ = false;
    gapEnds_.clear();
    historyKept_ = true;
    slotsPerSend_ = 0;
    stampFrom_.reset();
}

// Stops at 0, because the unsigned subtraction would wrap for a node further behind than the tip.
std::uint64_t SolRpcDouble::slotOf(std::size_t node) const {
    const std::uint64_t behind = behind_.at(node);
    return tip_ > behind ? tip_ - behind : 0;
}

std::uint64_t SolRpcDouble::finalizedOf(std::size_t node) const {
    const std::uint64_t slot = slotOf(node);
    return slot > kFinalityLag ? slot - kFinalityLag : 0;
}

// A node at slot 1000 that keeps 300 slots starts at 700; one that keeps 0, or has not yet passed
// its retention, starts at 0.
std::uint64_t SolRpcDouble::firstAvailableOf(std::size_t node) const {
    const std::uint64_t keeps = ledgerKeeps_.at(std::min(node, ledgerKeeps_.size() - 1));
    const std::uint64_t slot = slotOf(node);
    return keeps > 0 && slot > keeps ? slot - keeps : 0;
}

// A slot must be inside the retention window and not before the end of a snapshot gap. The slot
// the snapshot was taken at is itself held.
bool SolRpcDouble::ledgerHolds(std::size_t node, std::uint64_t slot) const {
    const auto gap = gapEnds_.find(node);
    return slot >= firstAvailableOf(node) && (gap == gapEnds_.end() || slot >= gap->second);
}

// Uses up the route but leaves its last node standing: {1, 2} gives 1, 2, 2 and so on. Without a
// route the answer is node 0.
std::size_t SolRpcDouble::nextNode(const std::string& method) {
    auto it = routes_.find(method);
    if (it == routes_.end() || it->second.empty()) return 0;
    const std::size_t node = it->second.front();
    if (it->second.size() > 1) it->second.erase(it->second.begin());
    return node;
}

// The hash depends on the slot alone, so nodes at the same finalized slot hand out the same one.
// It must be recorded here, as validAt and slotOfBlockhash know a hash only through this map.
std::string SolRpcDouble::blockhashAt(std::uint64_t finalized) const {
    const std::string hash = base58Encode(sha256(asBytes("double-blockhash-" + std::to_string(finalized))));
    blockhashes_.emplace(hash, finalized);
    return hash;
}

// Both ends count: a hash of slot 100 is valid while the node's finalized slot is 100 to 250. A
// node that has not finalized slot 100 yet does not know the hash, which is how a lagging node
// comes to refuse a fresh one.
bool SolRpcDouble::validAt(const std::string& hash, std::size_t node) const {
    const auto it = blockhashes_.find(hash);
    const std::uint64_t finalized = finalizedOf(node);
    return it != blockhashes_.end() && finalized >= it->second && finalized <= it->second + kValidSlots;
}

Json SolRpcDouble::context(std::uint64_t slot) const { return Json{{"slot", slot}, {"apiVersion", "2.1.13"}}; }

std::vector<sol::Transaction> SolRpcDouble::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<std::string> SolRpcDouble::methods() const {
    std::lock_guard lock(mutex_);
    return methods_;
}

std::vector<std::string> SolRpcDouble::rejections() const {
    std::lock_guard lock(mutex_);
    return rejections_;
}

int SolRpcDouble::unauthorised() const {
    std::lock_guard lock(mutex_);
    return unauthorised_;
}

// Answers one call as the given node. The method is logged before anything can fail, so refused
// calls appear in methods() too, and a send posted to two nodes appears twice.
Json SolRpcDouble::dispatch(const std::string& method, const Json& params, std::size_t node) {
    std::uint64_t slot = 0;
    {
        std::lock_guard lock(mutex_);
        methods_.push_back(method);
        slot = slotOf(node);
    }
    if (method == "getBalance") {
        const std::string address = params.at(0).get<std::string>();
        if (base58Decode(address).size() != 32) throw RpcFailure{-32602, "Invalid param: Invalid"};
        std::lock_guard lock(mutex_);
        const auto it = lamports_.find(address);
        // An address without an entry has a balance of 0, not an error.
        return Json{{"context", context(slot)}, {"value", it == lamports_.end() ? 0 : it->second}};
    }
    if (method == "getLatestBlockhash") {
        // Other commitments are refused instead of being answered, so a client that asks at the
        // wrong level fails at once.
        if (params.at(0).at("commitment") != "finalized") throw RpcFailure{-32602, "commitment"};
        std::lock_guard lock(mutex_);
        const std::uint64_t finalized = finalizedOf(node);
        // Slots double as block heights here, and this bound is the last one validAt still
        // accepts.
        return Json{{"context", context(finalized)},
                    {"value", {{"blockhash", blockhashAt(finalized)}, {"lastValidBlockHeight", finalized + kValidSlots}}}};
    }
    if (method == "getTokenAccountsByOwner") {
        const std::string owner = params.at(0).get<std::string>();
        const std::string mint = params.at(1).at("mint").get<std::string>();
        if (params.at(2).at("encoding") != "base64") throw RpcFailure{-32602, "encoding"};
        std::lock_guard lock(mutex_);
        Json list = Json::array();
        auto entry = [](const TokenAccount& a) {
            return Json{{"pubkey", a.address},
                        {"account",
                         {{"data", {base64Encode(tokenAccountData(a)), "base64"}},
                          {"executable", false},
                          {"lamports", 2039280},
                          {"owner", sol::tokenProgram().toBase58()},
                          {"rentEpoch", 18446744073709551615ull},
                          {"space", 165}}}};
        };
        if (stray_) {
            // A node that lists an account of another owner and mint first.
            TokenAccount other{base58Encode(sha256(asBytes("stray"))), base58Encode(sha256(asBytes("m"))),
                               base58Encode(sha256(asBytes("o"))), 999};
            list.push_back(entry(other));
        }
        for (const TokenAccount& a : tokenAccounts_)
            if (a.owner == owner && a.mint == mint) list.push_back(entry(a));
        return Json{{"context", context(slot)}, {"value", list}};
    }
    if (method == "getFeeForMessage") {
        const Bytes raw = base64Decode(params.at(0).get<std::string>());
        const sol::Message m = sol::Message::deserialize(raw);
        std::lock_guard lock(mutex_);
        // A null value is the answer for a blockhash this node does not know or no longer accepts.
        // With a good one, a message needing two signatures costs 10000 lamports.
        if (feeUnknown_ || !validAt(base58Encode(m.recentBlockhash), node))
            return Json{{"context", context(slot)}, {"value", nullptr}};
        return Json{{"context", context(slot)}, {"value", kFeePerSignature * m.header.numRequiredSignatures}};
    }
    if (method == "sendTransaction") return sendTransaction(params, node);
    if (method == "isBlockhashValid") {
        if (params.at(1).at("commitment") != "finalized") throw RpcFailure{-32602, "commitment"};
        std::lock_guard lock(mutex_);
        return Json{{"context", context(finalizedOf(node))},
                    {"value", validAt(params.at(0).get<std::string>(), node) && blockhashValid_}};
    }
    if (method == "getSignatureStatuses") {
        const Json& signatures = params.at(0);
        const bool history = params.size() > 1 && params.at(1).value("searchTransactionHistory", false);
        std::lock_guard lock(mutex_);
        if (history && !historyKept_) throw RpcFailure{-32011, "Transaction history is not available from this node"};
        // Counted once per call, not per signature, so all signatures of one call are at the same
        // stage.
        const int query = ++statusQueries_;
        Json value = Json::array();
        for (const Json& wanted : signatures) value.push_back(signatureStatus(wanted.get<std::string>(), node, history, query));
        return Json{{"context", context(stampFrom_ ? slotOf(*stampFrom_) : slot)}, {"value", value}};
    }
    if (method == "getSignaturesForAddress") return signaturesFor(params, node);
    if (method == "getFirstAvailableBlock") {
        std::lock_guard lock(mutex_);
        return firstAvailableOf(node);
    }
    if (method == "getSlot") {
        if (params.at(0).at("commitment") != "finalized") throw RpcFailure{-32602, "commitment"};
        std::lock_guard lock(mutex_);
        return finalizedOf(node);
    }
    throw RpcFailure{-32601, "Method not found"};
}

Json SolRpcDouble::signatureStatus(const std::string& signature, std::size_t node, bool history, int query) const {
    // The node sees a transaction once it has reached the slot the transaction landed at: in its
    // status cache for a while, and in its ledger, when asked to search it, for as long as the
    // ledger keeps that slot.
    const std::uint64_t slot = slotOf(node);
    const auto landed = landed_.find(signature);
    // The test that the node has reached the slot comes first and keeps the unsigned difference
    // from wrapping. For a transaction landed at 1000, a node at 1299 still has it in its cache;
    // at 1300 it takes a history search and a ledger that holds the slot.
    const bool known = landed != landed_.end() && landed->second <= slot &&
                       (slot - landed->second < kStatusCacheSlots || (history && ledgerHolds(node, landed->second)));
    if (!known || outcome_ == Outcome::never) return nullptr;
    // With confirmAfter_ at 2, counts 1 and 2 show "processed" and count 3 shows the final level.
    const bool done = query > confirmAfter_;
    // The error is visible from the "processed" stage on. The two failing outcomes differ in where
    // they stop: `failed` stays at "confirmed", `failedFinalized` reaches "finalized".
    const bool failed = outcome_ == Outcome::failed || outcome_ == Outcome::failedFinalized;
    const char* level = !done ? "processed" : outcome_ == Outcome::failed ? "confirmed" : "finalized";
    return Json{{"slot", landed->second},
                {"confirmations", !done ? Json(0) : outcome_ == Outcome::failed ? Json(10) : Json(nullptr)},
                {"err", failed ? kInstructionError : Json(nullptr)},
                {"status", failed ? Json{{"Err", kInstructionError}} : Json{{"Ok", nullptr}}},
                {"confirmationStatus", level}};
}

// Reads the ledger only, without the status cache. A transaction just landed at the tip is
// therefore listed at "confirmed" by a node that is not behind, and at "finalized" once the tip is
// 32 slots further.
Json SolRpcDouble::signaturesFor(const Json& params, std::size_t node) const {
    const std::string address = params.at(0).get<std::string>();
    const Json config = params.size() > 1 ? params.at(1) : Json::object();
    const std::string commitment = config.value("commitment", "finalized");
    if (commitment != "confirmed" && commitment != "finalized")
        throw RpcFailure{-32602, "Method does not support commitment below `confirmed`"};
    const std::uint64_t limit = config.value("limit", 1000);
    if (limit < 1 || limit > 1000) throw RpcFailure{-32602, "Invalid limit; max 1000"};
    std::lock_guard lock(mutex_);
    if (!historyKept_) throw RpcFailure{-32011, "Transaction history is not available from this node"};
    const std::uint64_t at = commitment == "finalized" ? finalizedOf(node) : slotOf(node);
    // A minContextSlot equal to the node's slot is accepted.
    if (config.contains("minContextSlot") && config["minContextSlot"].get<std::uint64_t>() > at) throw SlotNotReached{at};
    struct Entry {
        std::string signature;
        std::uint64_t slot;
        bool failed;
    };
    std::vector<Entry> entries;
    if (outcome_ != Outcome::never) {
        for (const sol::Transaction& tx : sent_) {
            // Being named anywhere among the account keys is enough, whether as payer, recipient
            // or program.
            const bool takesPart = std::any_of(tx.message.accountKeys.begin(), tx.message.accountKeys.end(),
                                               [&](const sol::PublicKey& k) { return k.toBase58() == address; });
            const std::string signature = base58Encode(tx.signatures[0]);
            // The lookup cannot miss, because sendTransaction adds to sent_ and landed_ under one
            // lock.
            if (takesPart) entries.push_back({signature, landed_.at(signature), outcome_ == Outcome::failed || outcome_ == Outcome::failedFinalized});
        }
    }
    for (const Other& o : others_)
        if (o.address == address) entries.push_back({o.signature, o.slot, false});
    // Newest slot first. The stable sort keeps entries of one slot in the order they were
    // collected, our own sends before the added ones.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.slot > b.slot; });
    Json list = Json::array();
    for (const Entry& e : entries) {
        // Entries this node cannot see are skipped before the limit is checked, so they do not use
        // it up.
        if (e.slot > at || !ledgerHolds(node, e.slot)) continue;
        if (list.size() == limit) break;
        // Block time advances one second per three slots: 150 slots after the start is 50 seconds
        // later. confirmationStatus repeats the commitment that was asked for.
        list.push_back(Json{{"signature", e.signature},
                            {"slot", e.slot},
                            {"err", e.failed ? kInstructionError : Json(nullptr)},
                            {"memo", nullptr},
                            {"blockTime", 1745463619 + static_cast<std::int64_t>(e.slot - kStartSlot) / 3},
                            {"confirmationStatus", commitment}});
    }
    return list;
}

// Calls go straight to dispatch, so a sendTransaction inside a batch ignores the scripted send
// reply, the send node list and the slots per send.
Reply SolRpcDouble::answerBatch(const Json& calls) {
    std::size_t node = 0;
    std::function<Reply(Json)> instead;
    {
        std::lock_guard lock(mutex_);
        node = nextNode(kBatchRoute);
        instead = batchReply_;
    }
    // One node answers every call of the batch, in order, unless the proxy splits it.
    Json answers = Json::array();
    for (const Json& call : calls) {
        const Json id = call.value("id", Json());
        const std::string method = call.at("method").get<std::string>();
        std::size_t callNode = node;
        {
            std::lock_guard lock(mutex_);
            if (splitBatches_) callNode = nextNode(method);
        }
        // A failing call becomes an error entry in its own place, and the calls after it still
        // run.
        try {
            answers.push_back(rpcAnswer(id, dispatch(method, call.value("params", Json::array()), callNode)));
        } catch (const RpcFailure& f) {
            answers.push_back(rpcErrorAnswer(id, f));
        } catch (const SlotNotReached& f) {
            answers.push_back(rpcErrorAnswer(id, f));
        }
    }
    // By now the calls have taken effect; the scripted reply changes only what the client reads.
    return instead ? instead(std::move(answers)) : Reply::json(answers);
}

// Checks run from the configuration through decoding, signatures, earlier landing and blockhash to
// the effects of the instructions, and the transaction is recorded only when all of them pass.
// Refusals before or at a repeated landing are not all logged: a wrong configuration and an
// "already been processed" answer leave rejections() unchanged.
Json SolRpcDouble::sendTransaction(const Json& params, std::size_t node) {
    const Json& config = params.at(1);
    // The configuration must match exactly; a missing member fails as well.
    if (config.at("encoding") != "base58" || config.at("skipPreflight") != false ||
        config.at("preflightCommitment") != "finalized")
        throw RpcFailure{-32602, "unexpected send configuration"};
    sol::Transaction tx;
    try {
        tx = sol::Transaction::deserialize(base58Decode(params.at(0).get<std::string>()));
    } catch (const std::exception&) {
        std::lock_guard lock(mutex_);
        rejections_.push_back("undecodable");
        throw RpcFailure{-32602, "failed to deserialize transaction"};
    }
    const Bytes message = tx.message.serialize();
    for (std::size_t i = 0; i < tx.signatures.size(); ++i) {
        // Signature i belongs to account key i, as the signers come first in a Solana message.
        if (!ed25519::verify(tx.message.accountKeys[i].bytes, message, tx.signatures[i])) {
            std::lock_guard lock(mutex_);
            rejections_.push_back("signature");
            throw RpcFailure{-32003, "Transaction signature verification failure"};
        }
    }
    const std::string signature = base58Encode(tx.signatures[0]);
    {
        // As the network does: a signature it has taken is taken once. A node that has not reached
        // its slot yet forwards it, and the cluster drops the copy.
        std::lock_guard lock(mutex_);
        const auto landed = landed_.find(signature);
        // Tested before the blockhash, so a landed transaction is reported as processed even after
        // its blockhash has expired.
        if (landed != landed_.end() && landed->second <= slotOf(node))
            throw RpcFailure{-32002, "Transaction simulation failed: This transaction has already been processed"};
        if (!validAt(base58Encode(tx.message.recentBlockhash), node)) {
            rejections_.push_back("blockhash");
            throw RpcFailure{-32002, "Transaction simulation failed: Blockhash not found"};
        }
        // A node behind the landing slot cannot know of the transaction and answers as if it were
        // new. Returning before apply keeps the payer from being charged twice.
        if (landed != landed_.end()) return signature;
    }
    try {
        apply(tx);
    } catch (const RpcFailure& f) {
        std::lock_guard lock(mutex_);
        rejections_.push_back(f.message);
        throw;
    }
    std::lock_guard lock(mutex_);
    sent_.push_back(tx);
    // It lands at the cluster's tip, not at the slot of the node that took it: a node 10 slots
    // behind does not show its own send until the tip has moved 10 slots.
    landed_[signature] = tip_;
    return signature;
}

// Runs the instructions on copies of the balances and token accounts, so a failure part way
// changes no balance and takes no fee. With 10000 lamports, a transfer of 6000 fails because 5000
// are left after the fee, and the payer still has 10000.
void SolRpcDouble::apply(const sol::Transaction& tx) {
    const sol::Message& m = tx.message;
    auto key = [&](std::uint8_t i) { return m.accountKeys.at(i).toBase58(); };
    auto fail = [](const std::string& why) { throw RpcFailure{-32002, why}; };
    std::lock_guard lock(mutex_);
    const std::string payer = key(0);
    if (lamports_[payer] < kFeePerSignature) fail("insufficient funds for fee");
    std::map<std::string, std::uint64_t> lamports = lamports_;
    std::vector<TokenAccount> tokens = tokenAccounts_;
    lamports[payer] -= kFeePerSignature;
    for (const sol::CompiledInstruction& ix : m.instructions) {
        const sol::PublicKey program = m.accountKeys.at(ix.programIdIndex);
        // Here n is a position in the instruction's own account list, whose entries are indexes
        // into the message's keys.
        auto needSigner = [&](std::size_t n) {
            if (!m.isSigner(ix.accounts.at(n))) fail("missing required signature");
        };
        auto needWritable = [&](std::size_t n) {
            if (!m.isWritable(ix.accounts.at(n))) fail("account not writable");
        };
        if (program == sol::kSystemProgram) {
            // A system transfer: the four-byte little-endian tag 2, then the amount in lamports
            // from offset 4, with the sender and the recipient as accounts.
            if (ix.data.size() != 12 || ix.data[0] != 2 || ix.data[1] || ix.data[2] || ix.data[3] ||
                ix.accounts.size() != 2)
                fail("unexpected system instruction");
            needSigner(0);
            needWritable(0);
            needWritable(1);
            const std::uint64_t amount = readU64(ix.data, 4);
            if (lamports[key(ix.accounts[0])] < amount) fail("insufficient lamports");
            lamports[key(ix.accounts[0])] -= amount;
            lamports[key(ix.accounts[1])] += amount;
        } else if (program == sol::associatedTokenProgram()) {
            // The idempotent create, tag 1. Its accounts are payer, token account, owner, mint,
            // system program and token program, in that order.
            if (ix.data != Bytes{1} || ix.accounts.size() != 6) fail("unexpected ATA instruction");
            needSigner(0);
            needWritable(0);
            needWritable(1);
            if (!(m.accountKeys.at(ix.accounts[4]) == sol::kSystemProgram) ||
                !(m.accountKeys.at(ix.accounts[5]) == sol::tokenProgram()))
                fail("wrong programs in ATA instruction");
            const auto owner = m.accountKeys.at(ix.accounts[2]);
            const auto mint = m.accountKeys.at(ix.accounts[3]);
            // The address is derived again from owner and mint, so a token account that does not
            // belong to the pair is refused.
            if (!(sol::associatedTokenAddress(owner, mint) == m.accountKeys.at(ix.accounts[1])))
                fail("Provided seeds do not result in a valid address");
            const std::string ata = key(ix.accounts[1]);
            bool exists = false;
            for (const auto& t : tokens) exists = exists || t.address == ata;
            // An existing account keeps its balance. A new one starts at 0 in the working copy,
            // where a token transfer later in the same transaction finds it. No rent is taken from
            // the payer.
            if (!exists) tokens.push_back({ata, mint.toBase58(), owner.toBase58(), 0});
        } else if (program == sol::tokenProgram()) {
            // A token transfer: tag 3, then the amount from offset 1, with source, destination and
            // the source's owner as accounts.
            if (ix.data.size() != 9 || ix.data[0] != 3 || ix.accounts.size() != 3)
                fail("unexpected token instruction");
            needWritable(0);
            needWritable(1);
            needSigner(2);
            // These point into the working copy, which must not grow while they are in use.
            TokenAccount* source = nullptr;
            TokenAccount* destination = nullptr;
            for (auto& t : tokens) {
                if (t.address == key(ix.accounts[0])) source = &t;
                if (t.address == key(ix.accounts[1])) destination = &t;
            }
            // fail throws, so the lines below run only with both accounts found.
            if (!source || !destination) fail("invalid account data for instruction");
            if (source->owner != key(ix.accounts[2])) fail("owner does not match");
            if (source->mint != destination->mint) fail("account not associated with this mint");
            const std::uint64_t amount = readU64(ix.data, 1);
            if (source->amount < amount) fail("insufficient funds");
            source->amount -= amount;
            destination->amount += amount;
        } else {
            fail("unknown program " + program.toBase58());
        }
    }
    if (applySent_) {
        lamports_ = lamports;
        tokenAccounts_ = tokens;
    } else {
        // All checks have still been made; just the fee reaches the real ledger, and the payer was
        // found able to pay it above.
        lamports_[payer] -= kFeePerSignature;
    }
}

}  // namespace chainlib::test
