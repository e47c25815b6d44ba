#include "cosmos_answers.h"

#include "cosmos_refusals.h"
#include "utils/answer_text.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/units.h>

#include <algorithm>
#include <limits>

namespace chainlib::cosmos {

namespace {

// Heights are whole numbers far below 2^63; a text longer than this is no height.
constexpr std::size_t kHeightDigits = 18;
// The most transactions of one event search that are read: one sequence is taken once.
constexpr std::size_t kSearchLimit = 20;

std::optional<std::uint64_t> heightText(const std::string& text) {
    if (text.empty() || text.size() > kHeightDigits || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// A height in an answer's body: digits in a text, as the SDK writes it, or a JSON integer.
std::optional<std::uint64_t> heightMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return heightText(it->get<std::string>());
    const auto value = jsonToInt64(*it);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

std::optional<std::uint64_t> higher(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

// An event attribute's key or value as written: plain, or in Base64 as older nodes write them.
bool attributeIs(const Json& attribute, const char* key, const std::string& plain, const std::string& encoded) {
    const std::string text = textMember(attribute, key);
    return text == plain || text == encoded;
}

// Whether the transaction's events say it took `accountSequence` ("<address>/<sequence>").
bool takesSequence(const Json& response, const std::string& accountSequence) {
    const auto events = response.find("events");
    if (events == response.end() || !events->is_array()) return false;
    const std::string encodedKey = base64Encode(asBytes("acc_seq"));
    const std::string encodedValue = base64Encode(asBytes(accountSequence));
    for (const Json& event : *events) {
        if (!event.is_object() || textMember(event, "type") != "tx") continue;
        const auto attributes = event.find("attributes");
        if (attributes == event.end() || !attributes->is_array()) continue;
        for (const Json& attribute : *attributes)
            if (attribute.is_object() && attributeIs(attribute, "key", "acc_seq", encodedKey) &&
                attributeIs(attribute, "value", accountSequence, encodedValue))
                return true;
    }
    return false;
}

// The transaction the chain shows taking the account's sequence, by the SDK's event search.
struct Taker {
    std::string hash;
    std::uint64_t height = 0;
    Json response;
};
struct Search {
    bool answered = false;  // the node gave a readable answer (an empty one included)
    std::optional<Taker> taker;
    std::optional<std::uint64_t> height;  // the height the answer states
};

Search searchSequence(const HttpClient& node, const std::string& address, std::uint64_t sequence,
                      const ChainSettings& settings) {
    const std::string accountSequence = address + "/" + std::to_string(sequence);
    const std::string condition = "tx.acc_seq='" + accountSequence + "'";
    const std::string limit = std::to_string(kSearchLimit);
    // "events" for nodes before SDK 0.50, "query" from then on; each ignores the other.
    const HttpResponse response = node.get(
        "/tx/v1beta1/txs",
        {{"events", condition}, {"query", condition}, {"pagination.limit", limit}, {"limit", limit}});
    Search search;
    search.height = statedHeight(response);
    const auto answer = parseBody(response.body);
    const Json* list = nullptr;
    if (response.status == 200 && answer && answer->is_object()) {
        const auto it = answer->find("tx_responses");
        if (it != answer->end() && (it->is_array() || it->is_null())) list = &*it;
    }
    if (!list) {
        settings.debugLog("The node gave no readable transaction search (HTTP status " +
                          std::to_string(response.status) + ")");
        return search;
    }
    search.answered = true;
    if (list->is_null()) return search;
    for (std::size_t i = 0; i < std::min(list->size(), kSearchLimit); ++i) {
        const Json& item = (*list)[i];
        // Only what the chain's own events say counts, whatever else a node lists.
        if (!item.is_object() || !takesSequence(item, accountSequence)) continue;
        const std::string hash = textMember(item, "txhash");
        const auto height = heightMember(item, "height");
        if (hash.empty() || !height) continue;
        if (search.taker && !sameHash(search.taker->hash, hash)) {
            // A sequence is taken once: an answer naming two transactions proves nothing.
            settings.debugLog("The node named two transactions for one account sequence");
            search.taker.reset();
            return search;
        }
        search.taker = Taker{hash, *height, item};
    }
    return search;
}

// The most account reads below a used height that look for one where the sequence was unused
// (each twice as far down as the last: 2^24 blocks, years of any of these chains).
constexpr std::uint64_t kDownwardReads = 24;

// What the blocks say of the transaction that took the account's sequence. mined or gone: the block
// that used it, at least `depth` blocks below the head, holds the payment or not. notDeep: the
// sequence was used less than `depth` blocks down. unknown: a read failed, stated another height
// than the one asked (a node that keeps no state there, or reads only its latest), or found no
// height where the sequence was unused.
enum class BlockProof { mined, gone, notDeep, unknown };

// The account read at heights pinned from the one stored at signing, or from `depth` blocks below
// `head` when that is lower, each answer stating the height asked, finds the block at which the
// sequence was used; that block's body says which transaction took it. The stored height is only
// where the reads start: a record stamped after signing (no head read then) may find the sequence
// used there by the payment itself, so a sequence used there is followed down to its block like
// any other, and never taken as proof by itself. Each read halves the span left or doubles the step,
// so a check costs a few dozen requests at most, however far apart the heights are.
BlockProof fromBlocks(const HttpClient& node, const PaymentRecord& record, std::uint64_t sequence,
                      std::uint64_t signedAt, std::uint64_t head, std::uint64_t depth, const ChainSettings& settings) {
    if (head < depth) return BlockProof::notDeep;
    // Whether the sequence was used at `height`; none when the node cannot say at that height.
    const auto usedAt = [&](std::uint64_t height) -> std::optional<bool> {
        try {
            const AccountRead read = readAccount(node, record.from, height);
            if (read.height == height) return accountNumberField(read.account, "sequence") > sequence;
            settings.debugLog("The node read the account at another height than the one asked");
        } catch (const std::exception& e) {
            settings.debugLog(std::string("The account could not be read at an earlier height: ") + e.what());
        }
        return std::nullopt;
    };
    // Only a use at or below `top` is deep enough to settle on.
    const std::uint64_t top = head - depth;
    const std::uint64_t start = std::min(signedAt, top);
    const auto atStart = usedAt(start);
    if (!atStart) return BlockProof::unknown;
    std::uint64_t unused = start;
    std::uint64_t used = top;
    if (*atStart) {
        // Used already where the reads start: down, step by growing step, to a height where it was
        // not. Heights start at 1 (a node reads 0 as its latest).
        used = start;
        std::optional<std::uint64_t> found;
        for (std::uint64_t step = 1, reads = 0; reads < kDownwardReads && used > 1; ++reads, step *= 2) {
            const std::uint64_t height = used > step + 1 ? used - step : 1;
            const auto taken = usedAt(height);
            if (!taken) return BlockProof::unknown;
            if (!*taken) {
                found = height;
                break;
            }
            used = height;
        }
        if (!found) {
            settings.debugLog("No height was found at which the sequence of " + record.hash + " was unused");
            return BlockProof::unknown;
        }
        unused = *found;
    } else {
        if (start == top) return BlockProof::notDeep;
        const auto atTop = usedAt(top);
        if (!atTop) return BlockProof::unknown;
        if (!*atTop) return BlockProof::notDeep;
    }
    while (used - unused > 1) {
        const std::uint64_t middle = unused + (used - unused) / 2;
        const auto taken = usedAt(middle);
        if (!taken) return BlockProof::unknown;
        (*taken ? used : unused) = middle;
    }
    const auto transactions = blockTransactions(node, used);
    if (!transactions) {
        settings.debugLog("The node gave no readable block " + std::to_string(used));
        return BlockProof::unknown;
    }
    const bool own = std::any_of(transactions->begin(), transactions->end(),
                                 [&](const std::string& hash) { return sameHash(hash, record.hash); });
    if (!own) settings.debugLog("Block " + std::to_string(used) + " used the sequence of " + record.hash + " without it");
    return own ? BlockProof::mined : BlockProof::gone;
}

}  // namespace

std::optional<Json> parseBody(const std::string& body) {
    try {
        return parseJsonExact(body);
    } catch (const std::exception&) {
        return std::nullopt;  // the parser's message quotes the body, so it is not passed on
    }
}

bool accepted(const Json& response) {
    const auto code = response.find("code");
    if (code == response.end() || code->is_null()) return true;
    return jsonIsInteger(*code) && *jsonToBigInt(*code) == 0;
}

std::string textMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t codeMember(const Json& object) {
    const auto it = object.find("code");
    return it == object.end() ? 0 : jsonToInt64(*it).value_or(-1);
}

bool sameHash(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

std::uint64_t accountNumberField(const Json& account, const char* key) {
    const auto it = account.find(key);
    if (it == account.end() || !it->is_string())
        throw ChainException(std::string("Unexpected account answer from the node: no ") + key);
    BigInt value;
    try {
        value = parseInteger(it->get<std::string>());
    } catch (const std::exception&) {
        throw ChainException(std::string("Unexpected account answer from the node: bad ") + key);
    }
    if (value < 0 || value > std::numeric_limits<std::uint64_t>::max())
        throw ChainException(std::string("Invalid ") + key);
    return static_cast<std::uint64_t>(value);
}

const Json& baseAccountOf(const Json& account) {
    const auto member = [](const Json& object, const char* key) -> const Json& {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_object())
            throw ChainException(std::string("Unexpected account answer from the node: no ") + key);
        return *it;
    };
    const std::string type = textMember(account, "@type");
    if (type == "/cosmos.auth.v1beta1.BaseAccount") return account;
    if (type == "/cosmos.auth.v1beta1.ModuleAccount") return member(account, "base_account");
    for (const char* vesting : {"ContinuousVestingAccount", "DelayedVestingAccount", "PeriodicVestingAccount",
                                "PermanentLockedAccount"})
        if (type == std::string("/cosmos.vesting.v1beta1.") + vesting)
            return member(member(account, "base_vesting_account"), "base_account");
    // The type is named only when it reads as one: the answer is the node's, not ours to echo.
    const bool named = !type.empty() && type.size() <= 100 && type.find_first_not_of(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./_") == std::string::npos;
    throw ChainException("The node answered an account of a type this wallet does not read" +
                         (named ? " (" + type + ")" : std::string()));
}

std::optional<std::uint64_t> statedHeight(const HttpResponse& response) {
    for (const char* name : {"x-cosmos-block-height", "grpc-metadata-x-cosmos-block-height"})
        if (const auto value = response.header(name)) return heightText(*value);
    return std::nullopt;
}

BroadcastVerdict judgeBroadcast(const HttpResponse& response) {
    const auto answer = parseBody(response.body);
    const bool success = response.status >= 200 && response.status < 300;
    // The node's check result, whatever status a gateway passed it on with.
    const Json* result = nullptr;
    if (answer && answer->is_object()) {
        const auto it = answer->find("tx_response");
        if (it != answer->end() && it->is_object()) result = &*it;
    }
    BroadcastVerdict verdict{BroadcastVerdict::uncertain};
    // The node's check result, or the gateway's own words (whose "code" is gRPC's, not the SDK's).
    const std::string codespace = result ? textMember(*result, "codespace") : std::string();
    const std::int64_t code = result ? codeMember(*result) : 0;
    verdict.log = result                              ? textMember(*result, "raw_log")
                  : answer && answer->is_object()     ? textMember(*answer, "message")
                                                      : clippedForLog(response.body);
    // Before any status rule, and in the whole answer: a text body may say it past the log's cut.
    if (alreadyHeld(codespace, code, verdict.log) || alreadyHeld("", 0, response.body)) {
        verdict.kind = BroadcastVerdict::held;
        return verdict;
    }
    if (result && accepted(*result)) {
        if (!success) return verdict;  // taken by the node's check, yet not a success: proves nothing
        verdict.kind = BroadcastVerdict::accepted;
        verdict.answeredHash = textMember(*result, "txhash");
        return verdict;
    }
    // A 5xx, 408, 429, or a success without the node's check result.
    if (!(success && result) && !refusedStatus(response.status)) return verdict;
    verdict.refusal = &refusalFor(codespace, code, verdict.log);
    verdict.kind = verdict.refusal->spent ? BroadcastVerdict::spent : BroadcastVerdict::refused;
    return verdict;
}

std::optional<std::uint64_t> latestHeight(const HttpClient& node) {
    const HttpResponse response = node.get("/base/tendermint/v1beta1/blocks/latest");
    if (response.status != 200) return std::nullopt;
    if (const auto stated = statedHeight(response)) return stated;
    const auto answer = parseBody(response.body);
    if (!answer || !answer->is_object()) return std::nullopt;
    for (const char* block : {"block", "sdk_block"}) {
        const auto b = answer->find(block);
        if (b == answer->end() || !b->is_object()) continue;
        const auto header = b->find("header");
        if (header != b->end() && header->is_object())
            if (auto height = heightMember(*header, "height")) return height;
    }
    return std::nullopt;
}

AccountRead readAccount(const HttpClient& node, const std::string& address, std::optional<std::uint64_t> atHeight) {
    HttpHeaders headers;
    if (atHeight) headers.emplace_back("x-cosmos-block-height", std::to_string(*atHeight));
    const HttpResponse response = node.get("/auth/v1beta1/accounts/" + urlEncodePathSegment(address), {}, headers);
    const auto answer = parseBody(response.body);
    if (!answer || !answer->is_object()) throw ChainException("Unexpected account answer from the node");
    const auto account = answer->find("account");
    if (account == answer->end() || !account->is_object())
        throw ChainException("The node does not know this account yet");
    const Json& base = baseAccountOf(*account);
    if (textMember(base, "address") != address) throw ChainException("The node answered another account");
    return {base, statedHeight(response)};
}

namespace {

std::string balanceAmount(const Json& entry) {
    const auto amount = entry.find("amount");
    const auto value = amount == entry.end() ? std::nullopt : jsonToAmount(*amount);
    if (!value) throw ChainException("The node gave an invalid balance");
    return toDecimalString(*value);
}

// The node's answer as a JSON object; an outage or an attack must not look like an empty account.
Json balanceAnswer(const HttpResponse& response) {
    auto answer = parseBody(response.body);
    if (response.status != 200 || !answer || !answer->is_object())
        throw ChainException("The node gave no readable balance (HTTP status " + std::to_string(response.status) + ")");
    return std::move(*answer);
}

}  // namespace

std::string readBalance(const HttpClient& node, const std::string& address, const std::string& denom) {
    const std::string path = "/bank/v1beta1/balances/" + urlEncodePathSegment(address);
    // One answer whatever else the account holds. A node without that road answers 404 or 501, and
    // one older still reads "by_denom" as a denomination of its own: its list decides then.
    const HttpResponse single = node.get(path + "/by_denom", {{"denom", denom}});
    if (single.status != 404 && single.status != 501) {
        const Json answer = balanceAnswer(single);
        const auto balance = answer.find("balance");
        if (balance == answer.end() || !balance->is_object()) throw ChainException("The node gave no readable balance");
        if (textMember(*balance, "denom") == denom) return balanceAmount(*balance);
    }
    std::string key;
    for (int page = 0; page < kBalancePages; ++page) {
        HttpQuery query;
        if (!key.empty()) query.emplace_back("pagination.key", key);
        const Json answer = balanceAnswer(node.get(path, query));
        const auto list = answer.find("balances");
        if (list == answer.end() || !list->is_array()) throw ChainException("The node gave no readable balance");
        for (const Json& entry : *list)
            if (entry.is_object() && textMember(entry, "denom") == denom) return balanceAmount(entry);
        const auto pagination = answer.find("pagination");
        if (pagination == answer.end() || pagination->is_null()) return "0";
        if (!pagination->is_object()) throw ChainException("The node gave no readable balance");
        const auto next = pagination->find("next_key");
        if (next == pagination->end() || next->is_null() || (next->is_string() && next->get_ref<const std::string&>().empty()))
            return "0";  // the last page, without the denomination: nothing held
        if (!next->is_string() || next->get_ref<const std::string&>() == key)
            throw ChainException("The node gave no readable balance");
        key = next->get<std::string>();
    }
    throw ChainException("The node lists more balances for this account than are read");
}

std::optional<std::vector<std::string>> blockTransactions(const HttpClient& node, std::uint64_t height) {
    const HttpResponse response = node.get("/base/tendermint/v1beta1/blocks/" + std::to_string(height));
    const auto answer = parseBody(response.body);
    if (response.status != 200 || !answer || !answer->is_object()) return std::nullopt;
    const auto block = answer->find("block");
    if (block == answer->end() || !block->is_object()) return std::nullopt;
    const auto header = block->find("header");
    const auto data = block->find("data");
    if (header == block->end() || !header->is_object() || heightMember(*header, "height") != height ||
        data == block->end() || !data->is_object())
        return std::nullopt;
    std::vector<std::string> hashes;
    const auto txs = data->find("txs");
    if (txs == data->end() || txs->is_null()) return hashes;  // proto3 JSON may leave an empty list out
    if (!txs->is_array()) return std::nullopt;
    try {
        for (const Json& tx : *txs) {
            if (!tx.is_string()) return std::nullopt;
            hashes.push_back(toHex(sha256(base64Decode(tx.get_ref<const std::string&>()))));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return hashes;
}

TxLookUp lookUpTx(const HttpClient& node, const std::string& hash) {
    const HttpResponse response = node.get("/tx/v1beta1/txs/" + urlEncodePathSegment(hash));
    const auto answer = parseBody(response.body);
    // gRPC's NotFound (5): the node does not know it.
    if (response.status == 404 || (answer && answer->is_object() && codeMember(*answer) == 5 && !answer->contains("tx_response")))
        return {std::nullopt, statedHeight(response)};
    if (response.status != 200 || !answer || !answer->is_object())
        throw ChainException("The node's transaction look-up failed (HTTP status " + std::to_string(response.status) + ")");
    const auto it = answer->find("tx_response");
    if (it == answer->end() || !it->is_object() || !sameHash(textMember(*it, "txhash"), hash))
        throw ChainException("Unexpected transaction answer from the node");
    return {*it, statedHeight(response)};
}

Settlement settle(const HttpClient& node, const PaymentRecord& record, std::uint64_t depth,
                  const ChainSettings& settings) {
    std::optional<std::uint64_t> sequence;
    if (record.sequence && !record.from.empty()) {
        const auto parsed = heightText(*record.sequence);
        if (!parsed) throw ChainException("The payment's sequence is not a whole number");
        sequence = parsed;
    }
    // The account first, so that the look-up by hash is read after it.
    std::optional<AccountRead> account;
    if (sequence) account = readAccount(node, record.from);
    // A look-up that fails (an index turned off, a node that answers nothing of it) proves nothing,
    // and never stops the proof that needs no index.
    TxLookUp own;
    try {
        own = lookUpTx(node, record.hash);
    } catch (const std::exception& e) {
        if (!sequence) throw;
        settings.debugLog(std::string("The look-up of transaction ") + record.hash + " failed: " + e.what());
    }
    if (own.committed) return {PaymentState::mined, own.committed};
    // Nothing has taken its sequence: the node shows only what is committed.
    if (!sequence || accountNumberField(account->account, "sequence") <= *sequence) return {PaymentState::unseen};

    // The sequence is used, so these bytes can never be committed later: they were, and the
    // look-up does not know it yet, or another transaction of the account took it.
    Search search;
    try {
        search = searchSequence(node, record.from, *sequence, settings);
    } catch (const std::exception& e) {
        settings.debugLog(std::string("The transaction search failed: ") + e.what());
    }
    if (search.taker && sameHash(search.taker->hash, record.hash)) return {PaymentState::mined, search.taker->response};
    auto head = higher(account->height, own.height);
    const auto tip = [&] {
        if (!head) {
            try {
                head = latestHeight(node);
            } catch (const std::exception& e) {
                settings.debugLog(std::string("The latest height could not be read: ") + e.what());
            }
        }
        return head;
    };
    if (search.taker) {
        head = higher(head, search.height);
        if (tip() && *head >= search.taker->height && *head - search.taker->height >= depth) return {PaymentState::gone};
        settings.debugLog("Transaction " + search.taker->hash + " took the sequence of " + record.hash +
                          "; not yet deep enough to let it go");
        return {PaymentState::pending};
    }
    // No search names the transaction that took it (refused, or its index not there yet): the
    // blocks decide, read from the state and block store, never from the index.
    if (!record.signedAtHeight) return {PaymentState::pending};  // no height to count from (a caller stamps one)
    const auto signedAt = heightText(*record.signedAtHeight);
    if (!signedAt) throw ChainException("The payment's signing height is not a whole number");
    if (!tip()) throw ChainException("The node gave no height to count the payment's depth from");
    switch (fromBlocks(node, record, *sequence, *signedAt, *head, depth, settings)) {
        case BlockProof::mined: return {PaymentState::mined};
        case BlockProof::gone: return {PaymentState::gone};
        case BlockProof::notDeep: return {PaymentState::pending};
        case BlockProof::unknown: break;
    }
    // Nothing this node keeps says which transaction took it. Once deep, that is as far as any
    // answer goes: its account is free again, and its fate unproven.
    if (*head >= *signedAt && *head - *signedAt >= depth) {
        settings.debugLog("The sequence of " + record.hash + " is used, and no answer shows which transaction took it");
        return {PaymentState::unproven};
    }
    return {PaymentState::pending};
}

}  // namespace chainlib::cosmos
