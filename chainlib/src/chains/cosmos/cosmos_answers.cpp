#include "cosmos_answers.h"

#include "cosmos_refusals.h"
#include "cosmos_tx.h"
#include "utils/answer_text.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/units.h>

#include <algorithm>
#include <limits>
#include <variant>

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
// Where no state is kept at the heights asked (a pruned node), the blocks are read one by one from
// the signing height up: at most this many in one check, and this many past the signing height in
// all, so that a check costs a bounded number of requests and the search ends.
constexpr std::uint64_t kScanPerCheck = 32;
constexpr std::uint64_t kScanBlocks = 1024;

// What the blocks say of the transaction that took the account's sequence. mined or failed: the
// payment is in a block whose results say it succeeded or failed; bodyOnly: it is in a block whose
// results no node gave (success and failure alike leave a body); gone: the block that used the
// sequence, at least `depth` blocks below the head, holds another transaction of the account at
// it. notDeep: the sequence was used less than `depth` blocks down. scanning: the blocks read so
// far hold neither, and the next check reads on. unknown: a read failed, stated another height
// than the one asked, two answers disagree, or the search found nothing within its bounds.
enum class BlockProof { mined, failed, bodyOnly, gone, notDeep, scanning, unknown };

// What one block's body says of the account's sequence: the payment itself (at `index` among the
// block's transactions), another transaction of the account at that sequence, one of the account
// at a later sequence (so the sequence was used before this block), or none of these.
struct InBlock {
    enum Kind { payment, other, later, none } kind = none;
    std::size_t index = 0;
    std::size_t count = 0;
};

std::optional<InBlock> lookInBlock(const HttpClient& node, std::uint64_t height, const PaymentRecord& record,
                                   const Bytes& account, std::uint64_t sequence) {
    const auto transactions = readBlock(node, height);
    if (!transactions) return std::nullopt;
    InBlock seen{.count = transactions->size()};
    for (std::size_t i = 0; i < transactions->size(); ++i) {
        const BlockTx& tx = (*transactions)[i];
        if (sameHash(tx.hash, record.hash)) return InBlock{InBlock::payment, i, seen.count};
        if (!tx.signers) continue;  // bytes this reader does not know name nobody
        for (const TxSigner& signer : *tx.signers) {
            if (signer.account != account) continue;
            if (signer.sequence == sequence) return InBlock{InBlock::other, i, seen.count};
            if (signer.sequence > sequence) seen.kind = InBlock::later;
        }
    }
    return seen;
}

// The payment is at `index` of the block at `height`: its results say whether it succeeded. Results
// that contradict the body prove nothing: the next check asks again (`goOn`), until the search's
// bound has passed.
BlockProof fromResults(const HttpClient* rpc, std::uint64_t height, const InBlock& seen, const PaymentRecord& record,
                       bool goOn, const ChainSettings& settings) {
    if (!rpc) {
        settings.debugLog("Block " + std::to_string(height) + " holds " + record.hash +
                          "; no RPC is set to read its results");
        return BlockProof::bodyOnly;
    }
    std::optional<std::vector<std::int64_t>> codes;
    try {
        codes = blockResultCodes(*rpc, height, seen.count);
    } catch (const ChainException& e) {
        settings.debugLog(std::string("The block's results contradict its body: ") + e.what());
        if (goOn) return BlockProof::scanning;
    } catch (const std::exception& e) {
        settings.debugLog(std::string("The block's results could not be read: ") + e.what());
    }
    if (!codes) {
        settings.debugLog("Block " + std::to_string(height) + " holds " + record.hash + "; its results were not given");
        return BlockProof::bodyOnly;
    }
    const std::int64_t code = (*codes)[seen.index];
    if (code == 0) return BlockProof::mined;
    settings.debugLog("Transaction " + record.hash + " failed in block " + std::to_string(height) + " with code " +
                      std::to_string(code));
    return BlockProof::failed;
}

// The blocks from the signing height up (at most kScanBlocks), each body read for the payment or another transaction of
// the account at its sequence (see kScanPerCheck), going on where the record's progress says the
// last check stopped. Needs no state and no index: a pruned node that keeps its blocks answers it.
BlockProof scanBlocks(const HttpClient& node, const HttpClient* rpc, const PaymentRecord& record, const Bytes& account,
                      std::uint64_t sequence, std::uint64_t signedAt, std::uint64_t head, std::uint64_t depth,
                      const ChainSettings& settings) {
    const std::uint64_t last = std::min(head, signedAt + kScanBlocks);
    // From the signing height itself: the payment is in a later block, but another transaction of
    // the account may have taken the sequence there, before a replica's account read showed it.
    std::uint64_t from = signedAt;
    if (record.proofProgress)
        if (const auto progress = heightText(*record.proofProgress); progress && *progress > from && *progress <= last + 1)
            from = *progress;
    std::uint64_t reads = 0;
    for (std::uint64_t height = from; height <= last; ++height) {
        if (reads++ == kScanPerCheck) return BlockProof::scanning;
        const auto seen = lookInBlock(node, height, record, account, sequence);
        if (!seen) {
            settings.debugLog("The node gave no readable block " + std::to_string(height));
            return BlockProof::unknown;
        }
        switch (seen->kind) {
            case InBlock::payment: return fromResults(rpc, height, *seen, record, head < signedAt + kScanBlocks, settings);
            case InBlock::other:
                if (head >= height && head - height >= depth) return BlockProof::gone;
                return BlockProof::notDeep;
            case InBlock::later:
                settings.debugLog("The sequence of " + record.hash + " was used before block " + std::to_string(height));
                return BlockProof::unknown;
            case InBlock::none: break;
        }
        record.proofProgress = std::to_string(height + 1);
    }
    if (last < signedAt + kScanBlocks) return BlockProof::scanning;  // the head has not reached the bound
    settings.debugLog("No block within " + std::to_string(kScanBlocks) + " of the signing of " + record.hash +
                      " used its sequence");
    return BlockProof::unknown;
}

// The account read at heights pinned from the one stored at signing, or from `depth` blocks below
// `head` when that is lower, each answer stating the height asked, finds the block at which the
// sequence was used; that block's body says which transaction took it, and its results whether the
// payment succeeded. The stored height is only where the reads start: a record stamped after
// signing (no head read then) may find the sequence used there by the payment itself, so a sequence
// used there is followed down to its block like any other, and never taken as proof by itself.
// Each read halves the span left or doubles the step, so a check costs a few dozen requests at
// most, however far apart the heights are. A block that does not hold a transaction of the account
// at the sequence contradicts the reads: it proves nothing. Where the state cannot say (pruned) or
// contradicts a block, the blocks are read from the signing height up instead.
BlockProof fromBlocks(const HttpClient& node, const HttpClient* rpc, const PaymentRecord& record, std::uint64_t sequence,
                      std::uint64_t signedAt, std::uint64_t head, std::uint64_t depth, const ChainSettings& settings) {
    Bytes account;
    try {
        const auto decoded = bech32Decode(record.from, 90);
        account = convertBits(decoded.data, 5, 8, false);
    } catch (const std::exception&) {
        settings.debugLog("The payment's sender is no Bech32 address");
        return BlockProof::unknown;
    }
    const auto fromState = [&]() -> std::variant<BlockProof, std::uint64_t> {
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
            // Used already where the reads start: down, step by growing step, to a height where it
            // was not. Heights start at 1 (a node reads 0 as its latest).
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
        return used;
    };
    const auto state = fromState();
    if (const auto* proof = std::get_if<BlockProof>(&state); proof && *proof == BlockProof::notDeep) return *proof;
    if (const auto* used = std::get_if<std::uint64_t>(&state)) {
        const auto seen = lookInBlock(node, *used, record, account, sequence);
        if (seen && seen->kind == InBlock::payment)
            return fromResults(rpc, *used, *seen, record, head < signedAt + kScanBlocks, settings);
        if (seen && seen->kind == InBlock::other) return BlockProof::gone;
        settings.debugLog(seen ? "Block " + std::to_string(*used) + " holds no transaction of the account at the sequence of " +
                                     record.hash + " that the state says it used"
                               : "The node gave no readable block " + std::to_string(*used));
    }
    return scanBlocks(node, rpc, record, account, sequence, signedAt, head, depth, settings);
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
    if (it == object.end() || it->is_null()) return 0;
    const auto code = jsonToInt64(*it);
    return code && *code >= 0 ? *code : -1;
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

std::optional<std::vector<BlockTx>> readBlock(const HttpClient& node, std::uint64_t height) {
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
    std::vector<BlockTx> out;
    const auto txs = data->find("txs");
    if (txs == data->end() || txs->is_null()) return out;  // proto3 JSON may leave an empty list out
    if (!txs->is_array()) return std::nullopt;
    try {
        for (const Json& tx : *txs) {
            if (!tx.is_string()) return std::nullopt;
            const Bytes bytes = base64Decode(tx.get_ref<const std::string&>());
            out.push_back({toHex(sha256(bytes)), txSigners(bytes)});
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::string>> blockTransactions(const HttpClient& node, std::uint64_t height) {
    auto block = readBlock(node, height);
    if (!block) return std::nullopt;
    std::vector<std::string> hashes;
    for (BlockTx& tx : *block) hashes.push_back(std::move(tx.hash));
    return hashes;
}

namespace {

// A result's "code": absent (CometBFT leaves a zero out), a JSON integer, or digits in a text.
std::optional<std::int64_t> resultCode(const Json& result) {
    const auto it = result.find("code");
    if (it == result.end() || it->is_null()) return 0;
    if (it->is_string()) {
        const auto value = heightText(it->get<std::string>());
        if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::int64_t>(*value);
    }
    const auto value = jsonToInt64(*it);
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<std::int64_t>> blockResultCodes(const HttpClient& rpc, std::uint64_t height,
                                                          std::size_t count) {
    const HttpResponse response = rpc.get("/block_results", {{"height", std::to_string(height)}});
    const auto answer = parseBody(response.body);
    if (response.status != 200 || !answer || !answer->is_object()) return std::nullopt;
    const auto result = answer->find("result");
    if (result == answer->end() || !result->is_object()) return std::nullopt;
    if (heightMember(*result, "height") != height) throw ChainException("The node gave the results of another height");
    const auto list = result->find("txs_results");
    std::vector<std::int64_t> codes;
    const std::size_t listed = list == result->end() || list->is_null() ? 0 : list->is_array() ? list->size() : count + 1;
    // One result per transaction of the body, in its order: another count is another block's.
    if (listed != count)
        throw ChainException("The block's results list " + std::to_string(listed) + " transactions, its body " +
                             std::to_string(count));
    if (count == 0) return codes;
    for (const Json& item : *list) {
        const auto code = item.is_object() ? resultCode(item) : std::nullopt;
        if (!code) return std::nullopt;
        codes.push_back(*code);
    }
    return codes;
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
    if (it == answer->end() || !it->is_object() || !sameHash(textMember(*it, "txhash"), hash) || codeMember(*it) < 0)
        throw ChainException("Unexpected transaction answer from the node");
    return {*it, statedHeight(response)};
}

PaymentState committedState(const Json& response) {
    return codeMember(response) == 0 ? PaymentState::mined : PaymentState::failed;
}

Settlement settle(const HttpClient& node, const HttpClient* rpc, const PaymentRecord& record, std::uint64_t depth,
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
    if (own.committed) return {committedState(*own.committed), own.committed};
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
    if (search.taker && sameHash(search.taker->hash, record.hash)) {
        if (codeMember(search.taker->response) >= 0)
            return {committedState(search.taker->response), search.taker->response};
        settings.debugLog("The search named " + record.hash + " with a code that does not read");
        search.taker.reset();  // proves nothing; the blocks go on
    }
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
    switch (fromBlocks(node, rpc, record, *sequence, *signedAt, *head, depth, settings)) {
        case BlockProof::mined: return {PaymentState::mined};
        case BlockProof::failed: return {PaymentState::failed};
        // In a block, so never committed later; whether it succeeded only its results say.
        case BlockProof::bodyOnly: return {PaymentState::unproven};
        case BlockProof::gone: return {PaymentState::gone};
        case BlockProof::notDeep:
        case BlockProof::scanning: return {PaymentState::pending};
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
