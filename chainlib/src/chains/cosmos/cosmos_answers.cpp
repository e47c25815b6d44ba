#include "cosmos_answers.h"

#include "cosmos_refusals.h"
#include "utils/answer_text.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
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

// The latest block's height, as the node states it.
std::optional<std::uint64_t> latestHeight(const HttpClient& node) {
    const HttpResponse response = node.get("/base/tendermint/v1beta1/blocks/latest");
    if (const auto stated = statedHeight(response)) return stated;
    const auto answer = parseBody(response.body);
    if (response.status != 200 || !answer || !answer->is_object()) return std::nullopt;
    for (const char* block : {"block", "sdk_block"}) {
        const auto b = answer->find(block);
        if (b == answer->end() || !b->is_object()) continue;
        const auto header = b->find("header");
        if (header != b->end() && header->is_object())
            if (auto height = heightMember(*header, "height")) return height;
    }
    return std::nullopt;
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

AccountRead readAccount(const HttpClient& node, const std::string& address, std::optional<std::uint64_t> atHeight) {
    HttpHeaders headers;
    if (atHeight) headers.emplace_back("x-cosmos-block-height", std::to_string(*atHeight));
    const HttpResponse response = node.get("/auth/v1beta1/accounts/" + urlEncodePathSegment(address), {}, headers);
    const auto answer = parseBody(response.body);
    if (!answer || !answer->is_object()) throw ChainException("Unexpected account answer from the node");
    const auto account = answer->find("account");
    if (account == answer->end() || !account->is_object())
        throw ChainException("The node does not know this account yet");
    return {*account, statedHeight(response)};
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
    const TxLookUp own = lookUpTx(node, record.hash);
    if (own.committed) return {PaymentState::mined, own.committed};
    // Nothing has taken its sequence: the node shows only what is committed.
    if (!sequence || accountNumberField(account->account, "sequence") <= *sequence) return {PaymentState::unseen};

    // The sequence is used: by this payment, which the look-up does not know yet, or by another.
    Search search;
    try {
        search = searchSequence(node, record.from, *sequence, settings);
    } catch (const std::exception& e) {
        settings.debugLog(std::string("The transaction search failed: ") + e.what());
    }
    if (search.taker) {
        if (sameHash(search.taker->hash, record.hash)) return {PaymentState::mined, search.taker->response};
        auto tip = higher(higher(account->height, own.height), search.height);
        if (!tip) {
            try {
                tip = latestHeight(node);
            } catch (const std::exception& e) {
                settings.debugLog(std::string("The latest height could not be read: ") + e.what());
            }
        }
        if (tip && *tip >= search.taker->height && *tip - search.taker->height >= depth) return {PaymentState::gone};
        settings.debugLog("Transaction " + search.taker->hash + " took the sequence of " + record.hash +
                          "; not yet deep enough to let it go");
        return {PaymentState::pending};
    }
    // A readable search that names no transaction for a used sequence says the index has not
    // reached it yet. Without a search: the sequence used at a height, and the payment still
    // unknown to a look-up stating a height `depth` blocks later.
    if (!search.answered && own.height && *own.height > depth) {
        const std::uint64_t then = *own.height - depth;
        try {
            const AccountRead before = readAccount(node, record.from, then);
            if (before.height == then && accountNumberField(before.account, "sequence") > *sequence)
                return {PaymentState::gone};
        } catch (const std::exception& e) {
            settings.debugLog(std::string("The account could not be read at an earlier height: ") + e.what());
        }
    }
    return {PaymentState::pending};
}

}  // namespace chainlib::cosmos
