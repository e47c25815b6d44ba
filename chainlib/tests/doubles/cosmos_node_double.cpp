/*
 * Plays a Cosmos SDK node over HTTP for tests: it keeps a chain height, accounts with their
 * sequence history, a mempool and committed transactions in memory, and answers REST queries from
 * them. Setting an account or its balances also registers the routes that serve them. A posted
 * transaction is decoded, compared with the expected shape and put through mempool-style checks;
 * once taken, it waits until commit moves it into a block of its own, at once unless commits are
 * held. Reads subtract configurable lags from one shared height, so state and index can trail the
 * chain separately. That shared state is guarded by mutex_, and commit and indexedHeight rely on
 * their caller holding it.
 */
#include "cosmos_node_double.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include "cosmos/bank/v1beta1/tx.pb.h"
#include "cosmos/crypto/secp256k1/keys.pb.h"
#include "cosmos/tx/v1beta1/tx.pb.h"
#include "thorchain/types/msg_deposit.pb.h"
#include "thorchain/types/msg_send.pb.h"

#include <algorithm>

namespace chainlib::test {

namespace {

std::string upperHex(ByteView b) {
    std::string h = toHex(b);
    // The lambda takes unsigned char because std::toupper is undefined for negative char values.
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::toupper(c); });
    return h;
}

ByteView view(const std::string& s) { return asBytes(s); }

// An entry without a string "denom" yields an empty string instead of throwing, so malformed
// balances can still be sorted and paged.
std::string denomOf(const Json& entry) {
    return entry.is_object() && entry.contains("denom") && entry["denom"].is_string() ? entry["denom"].get<std::string>()
                                                                                         : std::string();
}

}  // namespace

// Height stays "0" here, which suits a broadcast answer because the transaction is in no block
// yet; search and lookUp overwrite it with the block's height. The numbers other than code are
// strings, as in the REST encoding of 64-bit integers.
Json cosmosTxResponse(int code, const std::string& hash, const std::string& log, const std::string& codespace) {
    return Json{{"tx_response",
                 {{"height", "0"},
                  {"txhash", hash},
                  {"codespace", codespace},
                  {"code", code},
                  {"data", ""},
                  {"raw_log", log},
                  {"logs", Json::array()},
                  {"info", ""},
                  {"gas_wanted", "0"},
                  {"gas_used", "0"},
                  {"tx", nullptr},
                  {"timestamp", ""},
                  {"events", Json::array()}}}};
}

namespace {

// Rebuilds the document that direct signing covers and checks the signature over its SHA-256. Body
// and auth info go in exactly as received, since encoding them again could change the bytes. Chain
// id and account number come from the caller, not the transaction, so a signature made for other
// values gives false.
bool verifies(const std::string& chainId, std::uint64_t accountNumber, const std::string& body,
              const std::string& authInfo, ByteView pubKey, ByteView signature) {
    cosmos::tx::v1beta1::SignDoc doc;
    doc.set_body_bytes(body);
    doc.set_auth_info_bytes(authInfo);
    doc.set_chain_id(chainId);
    doc.set_account_number(accountNumber);
    std::string bytes;
    doc.SerializeToString(&bytes);
    return secp256k1::verifyCompact(pubKey, sha256(view(bytes)), signature);
}

}  // namespace

CosmosNodeDouble::CosmosNodeDouble(std::string chainId, std::string prefix, Expect expect)
    : chainId_(std::move(chainId)), prefix_(std::move(prefix)), expect_(std::move(expect)) {
    // The handlers capture this, so the object has to stay at its address for as long as http can
    // call them.
    http.handle("POST", "/cosmos/tx/v1beta1/txs",
                [this](const RecordedRequest& r) { return broadcast(r); });
    http.handle("GET", "/cosmos/tx/v1beta1/txs", [this](const RecordedRequest& r) { return search(r); });
    http.handle("GET", "/cosmos/base/tendermint/v1beta1/blocks/latest",
                [this](const RecordedRequest&) { return latestBlock(); });
    // Blocks from 990 up to the starting height get a route each; advance and commit add routes
    // for the heights that follow.
    for (std::uint64_t height = 990; height <= height_; ++height)
        http.handle("GET", "/cosmos/base/tendermint/v1beta1/blocks/" + std::to_string(height),
                    [this, height](const RecordedRequest&) { return block(height); });
}

// Finds the sequence the account had at a height from (height, sequence) pairs appended in rising
// height order: the last pair not above the height wins. With history (1000, 5), (1001, 6), height
// 1000 gives 5 and height 1005 gives 6. A height before the first pair gives the first pair's
// sequence, and an empty history gives the current one.
std::uint64_t CosmosNodeDouble::Account::sequenceAt(std::uint64_t height) const {
    std::uint64_t value = history.empty() ? sequence : history.front().second;
    for (const auto& [from, seq] : history)
        if (from <= height) value = seq;
    return value;
}

// Moves the chain on without transactions. From height 1000, advance(5) makes 1005 the height and
// registers routes for 1001 to 1005. The mutex covers just the height change, while the routes are
// added after it is released.
void CosmosNodeDouble::advance(std::uint64_t blocks) {
    std::uint64_t from = 0;
    {
        std::lock_guard lock(mutex_);
        from = height_ + 1;
        height_ += blocks;
    }
    // Empty blocks are served too, the first few thousand of each advance (a search from a
    // signing height reads no further).
    for (std::uint64_t height = from; height < from + std::min<std::uint64_t>(blocks, 4096); ++height)
        http.handle("GET", "/cosmos/base/tendermint/v1beta1/blocks/" + std::to_string(height),
                    [this, height](const RecordedRequest&) { return block(height); });
}

// Adds the header that names the height an answer was read at, or leaves the reply as it is when
// statesHeight is off, like a node that does not report it.
Reply CosmosNodeDouble::stating(Reply reply, std::uint64_t height) const {
    if (statesHeight) reply.headers.emplace_back("x-cosmos-block-height", std::to_string(height));
    return reply;
}

// Creates or updates an account and adds a history entry at the present height, so reads pinned to
// earlier heights keep their older sequence. Setting it twice at one height lets the later value
// win. The count of waiting transactions is not reset.
void CosmosNodeDouble::setAccount(const std::string& address, std::uint64_t number,
                                  std::uint64_t sequence, AccountKind kind) {
    {
        std::lock_guard lock(mutex_);
        Account& a = accounts_[address];
        a.number = number;
        a.kind = kind;
        a.sequence = sequence;
        a.history.emplace_back(height_, sequence);
    }
    http.handle("GET", "/cosmos/auth/v1beta1/accounts/" + address,
                [this, address](const RecordedRequest& r) { return account(r, address); });
}

// Answers an account query at the height the node can see: the chain height less accountLag.state,
// floored at 0. With height 1000, a lag of 2 and a stale read 3 blocks behind, the answer and its
// header speak of 995.
Reply CosmosNodeDouble::account(const RecordedRequest& request, const std::string& address) {
    std::lock_guard lock(mutex_);
    std::uint64_t state = height_ - std::min(height_, accountLag.state);
    std::uint64_t at = state;
    // Requests that pin a height do not use up a stale read, so the count set by staleAccountReads
    // covers unpinned reads alone.
    if (staleReads_ > 0 && !request.header("x-cosmos-block-height")) {
        --staleReads_;
        at = state - std::min(state, staleBehind_);
        state = at;
    }
    // With pinsHeight off the request header is ignored and the latest visible state is served, so
    // a caller can tell that its pin had no effect only from the height stated in the reply.
    if (const auto pinned = pinsHeight ? request.header("x-cosmos-block-height") : std::nullopt) {
        at = std::stoull(*pinned);
        if (at > state)
            return Reply::json({{"code", 3}, {"message", "invalid height: requested height is in the future"}}, 400);
        // Two separate floors apply: blocks before earliestHeight are gone, and state before
        // stateKeptFrom is pruned even where the blocks remain.
        if (at < earliestHeight || at < stateKeptFrom)
            return Reply::json({{"code", 2},
                                {"message", "failed to load state at height " + *pinned + "; version does not exist"}},
                               500);
    }
    // The entry exists because setAccount stores it before registering the route that leads here.
    const Account& a = accounts_.at(address);
    Json base = {{"address", address},
                 {"pub_key", nullptr},
                 {"account_number", std::to_string(a.number)},
                 {"sequence", std::to_string(a.sequenceAt(at))}};
    const Json coins = Json::array({{{"denom", expect_.denom}, {"amount", "1000000"}}});
    // The four vesting kinds share this envelope, with the base account two levels down; start
    // time and periods are added in the switch for the kinds that have them.
    const auto vesting = [&](const char* type) {
        return Json{{"@type", std::string("/cosmos.vesting.v1beta1.") + type},
                    {"base_vesting_account",
                     {{"base_account", base},
                      {"original_vesting", coins},
                      {"delegated_free", Json::array()},
                      {"delegated_vesting", Json::array()},
                      {"end_time", "1767225600"}}}};
    };
    Json account;
    switch (a.kind) {
        case AccountKind::plain:
            // A plain account has its fields at the top level, while the other kinds nest them
            // under base_account, so a client has to handle both depths.
            account = base;
            account["@type"] = "/cosmos.auth.v1beta1.BaseAccount";
            break;
        case AccountKind::module:
            account = {{"@type", "/cosmos.auth.v1beta1.ModuleAccount"},
                       {"base_account", base},
                       {"name", "reserve"},
                       {"permissions", Json::array()}};
            break;
        case AccountKind::continuousVesting:
            account = vesting("ContinuousVestingAccount");
            account["start_time"] = "1704067200";
            break;
        case AccountKind::delayedVesting: account = vesting("DelayedVestingAccount"); break;
        case AccountKind::periodicVesting:
            account = vesting("PeriodicVestingAccount");
            account["start_time"] = "1704067200";
            account["vesting_periods"] = Json::array({{{"length", "2592000"}, {"amount", coins}}});
            break;
        case AccountKind::permanentLocked: account = vesting("PermanentLockedAccount"); break;
    }
    return stating(Reply::json({{"account", account}}), at);
}

// Highest block whose transactions can be found by hash or by search. With height 1000, a state
// lag of 1 and an index lag of 2 it is 997, and an indexStoppedAt of 990 caps it at 990. It takes
// no lock, so the caller must hold mutex_.
std::uint64_t CosmosNodeDouble::indexedHeight() const {
    const std::uint64_t state = height_ - std::min(height_, lookUpLag.state);
    const std::uint64_t indexed = state - std::min(state, lookUpLag.index);
    return indexStoppedAt ? std::min(indexed, *indexStoppedAt) : indexed;
}

// Makes the next count unpinned account reads answer as if from a replica that is behind by the
// given number of blocks, on top of accountLag. A new call replaces what was left of the previous
// one.
void CosmosNodeDouble::staleAccountReads(std::size_t count, std::uint64_t behind) {
    std::lock_guard lock(mutex_);
    staleReads_ = count;
    staleBehind_ = behind;
}

// Finds committed transactions by signer and sequence. An indexOff reply takes precedence, then
// the refusal used when event search is disabled; both return before the query is looked at.
Reply CosmosNodeDouble::search(const RecordedRequest& request) {
    if (indexOff) return *indexOff;
    if (!eventSearch) {
        // These two refusals have bodies that are not JSON, as a proxy in front of a node might
        // send, so a client is tested on more than the node's own error format.
        if (searchRefusal == 403) return Reply{403, "<html><body>403 Forbidden</body></html>", "text/html"};
        if (searchRefusal == 429) return Reply{429, "Too Many Requests", "text/plain"};
        return Reply::json({{"code", 12}, {"message", "Not Implemented"}, {"details", Json::array()}}, searchRefusal);
    }
    std::string condition;
    // Either parameter name is accepted; "query" is looked at first, and "events" counts when that
    // is absent or empty.
    for (const char* name : {"query", "events"})
        if (const auto it = request.params.find(name); it != request.params.end() && condition.empty()) condition = it->second;
    const std::string prefix = "tx.acc_seq='";
    if (condition.rfind(prefix, 0) != 0 || condition.back() != '\'')
        return Reply::json({{"code", 3}, {"message", "unsupported query in this double: " + condition}}, 400);
    // Strips the prefix and the closing quote, so tx.acc_seq='addr/7' leaves addr/7, the same form
    // that is built below from signer and sequence.
    const std::string wanted = condition.substr(prefix.size(), condition.size() - prefix.size() - 1);
    std::lock_guard lock(mutex_);
    const std::uint64_t state = height_ - std::min(height_, lookUpLag.state);
    const std::uint64_t indexed = indexedHeight();
    Json responses = Json::array();
    for (const auto& [hash, c] : committed_) {
        const std::string accountSequence = c.signer + "/" + std::to_string(c.sequence);
        // A transaction above the indexed height or below the earliest one is left out without an
        // error, so an empty result does not prove that the sequence is unused.
        if (accountSequence != wanted || c.height > indexed || c.height < earliestHeight) continue;
        // Transactions that failed in their block are found too, with their failure code, because
        // they used up a sequence like the others.
        Json response = c.failure ? cosmosTxResponse(c.failure->code, hash, c.failure->log, c.failure->codespace)["tx_response"]
                                  : cosmosTxResponse(0, hash, "[]")["tx_response"];
        response["height"] = std::to_string(c.height);
        response["events"] = Json::array(
            {{{"type", "tx"}, {"attributes", Json::array({{{"key", "acc_seq"}, {"value", accountSequence}, {"index", true}}})}}});
        responses.push_back(response);
    }
    // The stated height is that of the state, not of the index, so with an index lag the header
    // can be ahead of what the search covered.
    return stating(Reply::json({{"txs", Json::array()},
                                {"tx_responses", responses},
                                {"pagination", nullptr},
                                {"total", std::to_string(responses.size())}}),
                   state);
}

// Uses the same lag as account reads, so the latest block agrees with an unpinned account read
// unless that read was made stale.
Reply CosmosNodeDouble::latestBlock() {
    std::lock_guard lock(mutex_);
    const std::uint64_t state = height_ - std::min(height_, accountLag.state);
    return stating(Reply::json({{"block_id", Json::object()},
                                {"block", {{"header", {{"chain_id", chainId_}, {"height", std::to_string(state)}}}}}}),
                   state);
}

// Serves one block, provided that it lies between earliestHeight and the lagged state. A route can
// exist for a height that is still refused here because of the lag.
Reply CosmosNodeDouble::block(std::uint64_t height) {
    std::lock_guard lock(mutex_);
    const std::uint64_t state = height_ - std::min(height_, accountLag.state);
    if (height < earliestHeight || height > state)
        return Reply::json({{"code", 2},
                            {"message", "height " + std::to_string(height) + " is not available, lowest height is " +
                                            std::to_string(earliestHeight)},
                            {"details", Json::array()}},
                           500);
    Json txs = Json::array();
    // The entries are the base64 strings as they were posted. Since commit raises the height for
    // each transaction, a block holds at most one.
    for (const auto& [hash, c] : committed_)
        if (c.height == height) txs.push_back(c.bytes);
    const Json block = {{"header",
                         {{"version", {{"block", "11"}, {"app", "0"}}},
                          {"chain_id", chainId_},
                          {"height", std::to_string(height)},
                          {"time", "2024-05-01T12:00:00.000000000Z"}}},
                        {"data", {{"txs", txs}}},
                        {"evidence", {{"evidence", Json::array()}}},
                        {"last_commit", {{"height", std::to_string(height - 1)}, {"round", 0}, {"signatures", Json::array()}}}};
    return stating(Reply::json({{"block_id", {{"hash", "AA"}, {"part_set_header", {{"total", 1}, {"hash", "BB"}}}}},
                                {"block", block},
                                {"sdk_block", block}}),
                   state);
}

// Answers in JSON-RPC form with the outcome of the transactions in one block. It walks committed_
// with the same height filter as block, so a result stands at the position its transaction has in
// that block.
Reply CosmosNodeDouble::blockResults(const RecordedRequest& request) {
    const auto asked = request.params.find("height");
    std::lock_guard lock(mutex_);
    const auto error = [](int code, const std::string& message, const std::string& data) {
        return Reply::json({{"jsonrpc", "2.0"}, {"id", -1}, {"error", {{"code", code}, {"message", message}, {"data", data}}}},
                           500);
    };
    if (!servesResults) return Reply{404, "404 page not found", "text/plain"};
    if (asked == request.params.end()) return error(-32602, "Invalid params", "height must be given in this double");
    const std::uint64_t height = std::stoull(asked->second);
    const std::uint64_t state = height_ - std::min(height_, accountLag.state);
    if (height < earliestHeight || height > state)
        return error(-32603, "Internal error",
                     "height " + std::to_string(height) + " is not available, lowest height is " +
                         std::to_string(earliestHeight));
    Json results = Json::array();
    for (const auto& [hash, c] : committed_) {
        if (c.height != height) continue;
        Json result = {{"data", nullptr}, {"log", "[]"}, {"info", ""}, {"gas_wanted", "200000"},
                       {"gas_used", "81234"}, {"events", Json::array()}, {"codespace", ""}};
        // A success carries no "code" key at all, so a reader must take its absence as 0.
        if (c.failure) {
            result["code"] = c.failure->code;
            result["log"] = c.failure->log;
            result["codespace"] = c.failure->codespace;
        }
        results.push_back(result);
    }
    return Reply::json({{"jsonrpc", "2.0"},
                        {"id", -1},
                        {"result",
                         {{"height", std::to_string(height)},
                          {"txs_results", results.empty() ? Json(nullptr) : results},
                          {"begin_block_events", Json::array()},
                          {"end_block_events", nullptr},
                          {"validator_updates", nullptr},
                          {"consensus_param_updates", nullptr}}}});
}

// Installs a fixed not-found reply on the path that setAccount uses. It does not touch accounts_,
// so broadcast still knows an account that was set earlier.
void CosmosNodeDouble::unknownAccount(const std::string& address) {
    http.reply("GET", "/cosmos/auth/v1beta1/accounts/" + address,
               Reply::json({{"code", 5},
                            {"message", "rpc error: code = NotFound desc = account " + address +
                                            " not found: key not found"},
                            {"details", Json::array()}},
                           404));
}

// Replaces the balances of an address and serves them both as a list and by denomination. Sorting
// by denomination is what makes the page key work, as balances skips everything that sorts before
// the key. A value that is not an array is kept as given, so a test can serve a malformed answer.
void CosmosNodeDouble::setBalances(const std::string& address, const Json& balances) {
    Json list = balances;
    if (list.is_array())
        std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) { return denomOf(a) < denomOf(b); });
    {
        std::lock_guard lock(mutex_);
        balances_[address] = std::move(list);
    }
    const std::string path = "/cosmos/bank/v1beta1/balances/" + address;
    http.handle("GET", path, [this, address](const RecordedRequest& r) { return this->balances(r, address); });
    http.handle("GET", path + "/by_denom", [this, address](const RecordedRequest& r) { return balanceOf(r, address); });
}

// Pages through the sorted list, 100 entries at a time. With 250 different denominations the pages
// hold 100, 100 and 50, and the last has a null next_key. Without a key the starting point is the
// empty string, which skips nothing.
Reply CosmosNodeDouble::balances(const RecordedRequest& request, const std::string& address) {
    constexpr std::size_t kPage = 100;
    std::lock_guard lock(mutex_);
    const Json& list = balances_.at(address);
    if (!list.is_array()) return Reply::json({{"balances", list}, {"pagination", {{"next_key", nullptr}, {"total", "0"}}}});
    // The key names the first denomination of the page, as the store's key does.
    std::string from;
    if (const auto key = request.params.find("pagination.key"); key != request.params.end()) {
        const Bytes bytes = base64Decode(key->second);
        from.assign(bytes.begin(), bytes.end());
    }
    Json page = Json::array();
    Json next = nullptr;
    for (const Json& entry : list) {
        if (denomOf(entry) < from) continue;
        // The page is full and one more entry exists, so that entry's denomination becomes the
        // key. A list of exactly 100 never gets here and ends with a null key.
        if (page.size() == kPage) {
            next = base64Encode(asBytes(denomOf(entry)));
            break;
        }
        page.push_back(entry);
    }
    return Reply::json({{"balances", page}, {"pagination", {{"next_key", next}, {"total", "0"}}}});
}

// Looks up one denomination. One that the address does not hold gives an amount of "0" rather than
// an error, and a stored value that is not an array is passed through under "balance".
Reply CosmosNodeDouble::balanceOf(const RecordedRequest& request, const std::string& address) {
    if (!balanceByDenom) return Reply::json({{"code", 12}, {"message", "Not Implemented"}, {"details", Json::array()}}, 501);
    const auto denom = request.params.find("denom");
    if (denom == request.params.end()) return Reply::json({{"code", 3}, {"message", "invalid denom"}}, 400);
    std::lock_guard lock(mutex_);
    const Json& list = balances_.at(address);
    if (!list.is_array()) return Reply::json({{"balance", list}});
    for (const Json& entry : list)
        if (denomOf(entry) == denom->second) return Reply::json({{"balance", entry}});
    return Reply::json({{"balance", {{"denom", denom->second}, {"amount", "0"}}}});
}

std::vector<CosmosSubmittedTx> CosmosNodeDouble::submitted() const {
    std::lock_guard lock(mutex_);
    return submitted_;
}

// Selects by the broadcast code, so it returns what the mempool took. A transaction that is still
// held, was dropped later or failed in its block is included.
std::vector<CosmosSubmittedTx> CosmosNodeDouble::executed() const {
    std::vector<CosmosSubmittedTx> out;
    for (auto& t : submitted())
        if (t.code == 0) out.push_back(t);
    return out;
}

// Takes a posted transaction through decoding, comparison with the expectations, signature probing
// and mempool checks, in that order. Deviations from the expected shape go into sub.problems and
// do not refuse it by themselves; reject refuses it and keeps a record. Malformed requests and
// lost transfers leave no entry in submitted_.
Reply CosmosNodeDouble::broadcast(const RecordedRequest& request) {
    if (broadcastOverride) return *broadcastOverride;
    const auto badRequest = [](const std::string& message) {
        return Reply::json({{"code", 3}, {"message", message}, {"details", Json::array()}}, 400);
    };
    Json in;
    try {
        in = Json::parse(request.body);
    } catch (const std::exception&) {
        return badRequest("invalid JSON body");
    }
    if (!request.header("Content-Type") ||
        request.header("Content-Type")->find("application/json") == std::string::npos)
        return badRequest("content type must be application/json");
    if (!in.is_object() || !in.contains("tx_bytes") || in.value("mode", "") != "BROADCAST_MODE_SYNC")
        return badRequest("tx_bytes and mode BROADCAST_MODE_SYNC expected");

    CosmosSubmittedTx sub;
    Bytes raw;
    try {
        raw = base64Decode(in["tx_bytes"].get<std::string>());
    } catch (const std::exception&) {
        return badRequest("tx_bytes is not base64");
    }
    sub.txRawHex = toHex(raw);
    // The transaction hash is the uppercase hex SHA-256 of the raw bytes. It keys the posted
    // bytes, the look-up route, the mempool entry and the committed record.
    const std::string posted = upperHex(sha256(raw));
    {
        std::lock_guard lock(mutex_);
        posted_[posted] = in["tx_bytes"].get<std::string>();
    }
    // Every transaction posted can be looked up: not found until committed.
    http.handle("GET", "/cosmos/tx/v1beta1/txs/" + posted, [this, posted](const RecordedRequest&) { return lookUp(posted); });
    cosmos::tx::v1beta1::TxRaw txRaw;
    cosmos::tx::v1beta1::TxBody body;
    cosmos::tx::v1beta1::AuthInfo auth;
    // Body and auth info are nested as serialized bytes, so the outer message has to parse first.
    // Those bytes are kept for the signature check.
    if (!txRaw.ParseFromArray(raw.data(), static_cast<int>(raw.size())) ||
        !body.ParseFromString(txRaw.body_bytes()) || !auth.ParseFromString(txRaw.auth_info_bytes()))
        return badRequest("tx parse error");

    // Refuses with a tx_response carrying the code, after adding the transaction to submitted_
    // with whatever has been filled into sub so far. It locks mutex_ for that.
    const auto reject = [&](int code, const std::string& log, const std::string& codespace = "sdk") {
        sub.code = code;
        sub.rawLog = log;
        std::lock_guard lock(mutex_);
        submitted_.push_back(sub);
        return Reply::json(cosmosTxResponse(code, upperHex(sha256(raw)), log, codespace));
    };

    // Structure and expectations.
    sub.bodyMemo = body.memo();
    if (body.timeout_height() != 0) sub.problems.push_back("timeout height set");
    if (body.extension_options_size() || body.non_critical_extension_options_size())
        sub.problems.push_back("extension options present");
    // The code below reads signer 0 and signature 0, so any other count ends here.
    if (auth.signer_infos_size() != 1 || txRaw.signatures_size() != 1)
        return reject(4, "expected exactly one signer and one signature: unauthorized");
    const auto& signer = auth.signer_infos(0);
    if (signer.public_key().type_url() != "/cosmos.crypto.secp256k1.PubKey")
        sub.problems.push_back("public key type " + signer.public_key().type_url());
    if (signer.mode_info().single().mode() != cosmos::tx::signing::v1beta1::SIGN_MODE_DIRECT)
        sub.problems.push_back("sign mode is not direct");
    cosmos::crypto::secp256k1::PubKey pub;
    pub.ParseFromString(signer.public_key().value());
    const Bytes pubKey(pub.key().begin(), pub.key().end());
    // The signer's address comes from the public key, not from a message, which lets the messages
    // be checked against it. The 160-bit hash regroups into 32 five-bit values for bech32.
    const auto account = hash160(pubKey);
    const std::string signerAddress =
        bech32Encode(prefix_, convertBits(account, 8, 5, true), Bech32Variant::bech32);
    sub.sequence = signer.sequence();
    sub.gasLimit = auth.fee().gas_limit();
    if (auth.fee().amount_size() != 1) return reject(13, "expected one fee coin: insufficient fee");
    sub.feeDenom = auth.fee().amount(0).denom();
    sub.feeAmount = auth.fee().amount(0).amount();
    if (sub.feeDenom != expect_.feeDenom) sub.problems.push_back("fee denom " + sub.feeDenom);
    if (expect_.gasLimit && sub.gasLimit != *expect_.gasLimit)
        sub.problems.push_back("gas limit " + std::to_string(sub.gasLimit));

    if (body.messages_size() != 1) sub.problems.push_back("expected exactly one message");
    // Types outside the expected set are noted and not decoded. With several messages, later ones
    // overwrite the recipient and coin fields.
    for (const auto& any : body.messages()) {
        sub.messageTypes.push_back(any.type_url());
        if (!expect_.messageTypes.count(any.type_url())) {
            sub.problems.push_back("message type " + any.type_url());
        } else if (any.type_url() == "/cosmos.bank.v1beta1.MsgSend") {
            cosmos::bank::v1beta1::MsgSend m;
            m.ParseFromString(any.value());
            if (m.from_address() != signerAddress) sub.problems.push_back("from is not the signer");
            sub.recipient = m.to_address();
            if (m.amount_size() == 1) {
                sub.coinDenom = m.amount(0).denom();
                sub.coinAmount = m.amount(0).amount();
            }
        } else if (any.type_url() == "/types.MsgSend") {
            types::MsgSend m;
            m.ParseFromString(any.value());
            // This message type carries addresses as raw bytes, not bech32 text, so the comparison
            // uses the account hash itself and the recipient is recorded in hex.
            if (m.from_address() != std::string(account.begin(), account.end()))
                sub.problems.push_back("from is not the signer");
            sub.recipient = toHex(view(m.to_address()));
            if (m.amount_size() == 1) {
                sub.coinDenom = m.amount(0).denom();
                sub.coinAmount = m.amount(0).amount();
            }
        } else if (any.type_url() == "/types.MsgDeposit") {
            types::MsgDeposit m;
            m.ParseFromString(any.value());
            sub.messageMemo = m.memo();
            sub.depositSigner = toHex(view(m.signer()));
            if (m.signer() != std::string(account.begin(), account.end()))
                sub.problems.push_back("deposit signer is not the signer");
            if (m.coins_size() == 1) {
                const auto& a = m.coins(0).asset();
                // Joins chain and symbol, so THOR and RUNE give THOR.RUNE. Ticker and synth are
                // checked separately because the joined name does not show them.
                sub.depositAsset = a.chain() + "." + a.symbol();
                if (a.ticker() != a.symbol() || a.synth()) sub.problems.push_back("deposit asset");
                sub.coinAmount = m.coins(0).amount();
            }
            if (sub.depositAsset != expect_.depositAsset)
                sub.problems.push_back("deposit asset " + sub.depositAsset);
            if (!sub.bodyMemo.empty()) sub.problems.push_back("deposit with a body memo");
            sub.coinDenom = expect_.denom;  // a deposit names an asset, not a denomination
        }
    }
    if (sub.coinDenom != expect_.denom) sub.problems.push_back("coin denom " + sub.coinDenom);

    // Which chain id the signature fits, recorded whatever the node answers.
    Account acct;
    {
        std::lock_guard lock(mutex_);
        const auto it = accounts_.find(signerAddress);
        if (it == accounts_.end())
            return reject(9, "account " + signerAddress + " not found: unknown address");
        // A copy, so the signature checks that follow run without the lock.
        acct = it->second;
    }
    const ByteView sig = view(txRaw.signatures(0));
    if (verifies(chainId_, acct.number, txRaw.body_bytes(), txRaw.auth_info_bytes(), pubKey, sig))
        sub.chainIdThatVerifies = chainId_;
    else if (!probeChainId.empty() &&
             verifies(probeChainId, acct.number, txRaw.body_bytes(), txRaw.auth_info_bytes(), pubKey, sig))
        sub.chainIdThatVerifies = probeChainId;

    {
        std::unique_lock lock(mutex_);
        // A lost transfer is used up only by a transaction correctly signed for this chain. It
        // returns the prepared reply once, without taking the transaction, so a later look-up of
        // its hash still says not found.
        if (lostTransfer_ && sub.chainIdThatVerifies == chainId_) {
            Reply lost = std::move(*lostTransfer_);
            lostTransfer_.reset();
            return lost;
        }
        // The mempool's cache knows these very bytes.
        const std::string cached = upperHex(sha256(raw));
        // Matches only while the same bytes are waiting. After a commit they pass this point and
        // normally meet the sequence check; after a drop they can be taken again.
        if (std::find(mempool_.begin(), mempool_.end(), std::make_pair(signerAddress, cached)) != mempool_.end()) {
            lock.unlock();
            return reject(19, "tx already exists in cache", "sdk");
        }
    }
    if (refuseWith) return reject(refuseWith->code, refuseWith->log, refuseWith->codespace);

    // Ante handlers: fee before signature.
    BigInt fee = 0;
    try {
        fee = BigInt(sub.feeAmount);
    } catch (const std::exception&) {
        return reject(10, "invalid fee amount: invalid coins");
    }
    // Compares the amount alone; another fee denomination has already been noted in sub.problems.
    if (fee < minFee) {
        return reject(13, "insufficient fees; got: " + sub.feeAmount + sub.feeDenom + " required: " +
                              requiredPrefix + minFee.str() + expect_.feeDenom + ": insufficient fee");
    }

    if (!skipSignatureCheck) {
        // Waiting transactions count as if executed: sequence 5 with two waiting expects 7. The
        // sequence is checked before the signature, so a wrong sequence answers code 32 even if
        // the signature does not fit either.
        const std::uint64_t expected = acct.sequence + acct.waiting;  // the mempool's view
        if (signer.sequence() != expected)
            return reject(32, "account sequence mismatch, expected " + std::to_string(expected) +
                                  ", got " + std::to_string(signer.sequence()) +
                                  ": incorrect account sequence");
        if (sub.chainIdThatVerifies != chainId_)
            return reject(4, "signature verification failed; please verify account number (" +
                                 std::to_string(acct.number) + "), sequence (" +
                                 std::to_string(expected) + ") and chain-id (" + chainId_ +
                                 "): unauthorized");
    }

    const std::string& hash = posted;
    std::function<Reply(const std::string&)> after;
    {
        std::lock_guard lock(mutex_);
        // The waiting count, mempool entry and sequence have to be in place before commit, which
        // consumes them. Sequence 5 with one waiting expects 6, and after the commit sequence 6
        // with none waiting still expects 6.
        accounts_[signerAddress].waiting++;
        sub.code = 0;
        sub.rawLog = "[]";
        submitted_.push_back(sub);
        mempool_.emplace_back(signerAddress, hash);
        sequences_[hash] = signer.sequence();
        if (!holdCommits_) commit(signerAddress, hash);
        // Copied under the lock and called after its release, so the callback can use methods that
        // lock mutex_. By then the transaction is taken, whatever the callback answers.
        after = answerAfterTaking;
    }
    if (after) return after(hash);
    return Reply::json(cosmosTxResponse(0, hash, "[]"));
}

// Moves one waiting transaction into a new block. The caller must hold mutex_, and broadcast must
// have filled sequences_ and posted_ for the hash.
void CosmosNodeDouble::commit(const std::string& address, const std::string& hash) {
    // A block of its own.
    ++height_;
    Account& a = accounts_[address];
    a.waiting--;
    // The sequence rises even when failInBlock is set, since a transaction that fails in a block
    // still uses it up.
    a.sequence++;
    a.history.emplace_back(height_, a.sequence);
    committed_[hash] = {address, sequences_[hash], height_, posted_[hash], failInBlock};
    std::erase(mempool_, std::make_pair(address, hash));
    const std::uint64_t height = height_;
    // The handler captures a copy of the height, because height_ moves on with later blocks.
    http.handle("GET", "/cosmos/base/tendermint/v1beta1/blocks/" + std::to_string(height),
                [this, height](const RecordedRequest&) { return block(height); });
}

// Arms a single lost transfer; a second call before it is used replaces the reply.
void CosmosNodeDouble::loseNextTransfer(Reply reply) {
    std::lock_guard lock(mutex_);
    lostTransfer_ = std::move(reply);
}

// Forgets a waiting transaction as if it had been evicted. The expected sequence falls by one, so
// the same sequence can be sent again. A hash that is not waiting changes nothing.
void CosmosNodeDouble::dropFromMempool(const std::string& hash) {
    std::lock_guard lock(mutex_);
    // Loops over a copy, because the body erases from mempool_.
    for (const auto& [address, waiting] : std::vector(mempool_)) {
        if (waiting != hash) continue;
        accounts_[address].waiting--;
        std::erase(mempool_, std::make_pair(address, hash));
    }
}

// While held, taken transactions stay in the mempool. Releasing commits the waiting ones in order
// of arrival, one block each: three held at height 1000 land in 1001, 1002 and 1003.
void CosmosNodeDouble::holdCommits(bool hold) {
    std::lock_guard lock(mutex_);
    holdCommits_ = hold;
    if (hold) return;
    // A copy again, as commit removes each entry from mempool_.
    for (const auto& [address, hash] : std::vector(mempool_)) commit(address, hash);
}

// Looks up a transaction by hash. Not found can mean that it is still waiting, was dropped or
// lost, lies above the indexed height or precedes earliestHeight; the reply does not say which.
Reply CosmosNodeDouble::lookUp(const std::string& hash) {
    if (indexOff) return *indexOff;
    std::lock_guard lock(mutex_);
    // The header states the node's state; its index may not have reached it, or may start later.
    const std::uint64_t state = height_ - std::min(height_, lookUpLag.state);
    const auto it = committed_.find(hash);
    if (it == committed_.end() || it->second.height > indexedHeight() || it->second.height < earliestHeight)
        return stating(Reply::json({{"code", 5},
                                    {"message", "rpc error: code = NotFound desc = tx not found: " + hash},
                                    {"details", Json::array()}},
                                   404),
                       state);
    const auto& failure = it->second.failure;
    // One that failed in its block is still found, with its nonzero code in tx_response, so a
    // caller has to check the code and not just that an answer came.
    Json answer = failure ? cosmosTxResponse(failure->code, hash, failure->log, failure->codespace)
                          : cosmosTxResponse(0, hash, "[]");
    answer["tx_response"]["height"] = std::to_string(it->second.height);
    answer["tx"] = Json::object();
    return stating(Reply::json(answer), state);
}

// Only the native fee varies. The integers are JSON numbers here, unlike the quoted ones in
// account replies.
Json cosmosConstants(std::int64_t nativeTransactionFee) {
    return {{"int_64_values",
             {{"NativeTransactionFee", nativeTransactionFee}, {"OutboundTransactionFee", 2000000},
              {"BlocksPerYear", 5256000}}},
            {"bool_values", {{"StrictBondLiquidityRatio", true}}},
            {"string_values", {{"DefaultPoolStatus", "Staged"}}}};
}

// Builds a fixed status reply in which only the network varies. The latest height is always "1000"
// and does not follow a CosmosNodeDouble that has advanced.
Json tendermintStatus(const std::string& network) {
    return {{"jsonrpc", "2.0"},
            {"id", -1},
            {"result",
             {{"node_info", {{"protocol_version", {{"p2p", "8"}, {"block", "11"}, {"app", "0"}}},
                             {"id", "7c1b2c03e7a1c8d1d40e3e1c5c3a4b9e1f0d2a3b"},
                             {"network", network},
                             {"version", "0.34.24"},
                             {"moniker", "double"}}},
              {"sync_info", {{"latest_block_height", "1000"}, {"catching_up", false}}}}}};
}

}  // namespace chainlib::test
