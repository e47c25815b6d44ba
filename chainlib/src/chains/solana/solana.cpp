#include <chainlib/chains/solana/solana.h>

#include "sol_message.h"
#include "sol_refusals.h"
#include "utils/answer_text.h"
#include "utils/polling.h"

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/hd.h>
#include <chainlib/units.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <thread>

namespace chainlib {

namespace {

constexpr const char* kDerivationPath = "m/44'/501'/0'";

std::shared_ptr<const RPCHttpService> makeService(const ChainContext& context, const std::string& url) {
    return std::make_shared<const RPCHttpService>(url, context.credential);
}

std::optional<sol::PublicKey> mintFromSpecs(const SolTokenSpecs& specs) {
    try {
        return sol::PublicKey::fromBase58(specs.mint);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// Seed and public key as one hex text, built in one buffer so no partial copy of the seed's hex
// is left behind.
std::string keyPairHex(const SecretBytes& seed, ByteView pub) {
    std::string seedHex = toHex(seed);
    ScopedWipe wipe(seedHex);
    std::string out;
    out.reserve(seedHex.size() + pub.size() * 2);
    out += seedHex;
    out += toHex(pub);
    return out;
}

// How many slots past the slot of a held payment's blockhash the user is offered a way forward
// from it when no node shows it. A blockhash is valid for 150 blocks; ten times as many slots hold
// 150 blocks unless nine slots in ten are skipped, far beyond any rate the network has seen, so by
// then the payment's blockhash can no longer be valid.
constexpr const char* kGoneDepthKey = "solana.goneDepth";
constexpr std::uint64_t kDefaultGoneDepth = 1500;
// How many slots past a payment's blockhash a node's status cache answers for it: the cache keeps
// the last MAX_RECENT_BLOCKHASHES (300) rooted slots, and a payment lands after its blockhash's.
constexpr const char* kStatusCacheKey = "solana.statusCacheSlots";
constexpr std::uint64_t kDefaultStatusCacheSlots = 300;
// A node that keeps no transaction history refuses a look-up that asks it to search it.
constexpr std::int64_t kNoHistoryCode = -32011;
// A slot or block height far beyond the chain's for centuries; anything else is a hostile answer.
constexpr std::int64_t kMaxSlot = 1'000'000'000'000;
// How many of the fee payer's latest transactions one look-up lists to bear out a null status: a
// wallet's account rarely takes part in more within a blockhash's life, and a list that ends before
// reaching back to the blockhash's slot proves nothing.
constexpr std::size_t kPayerListLimit = 100;

// A payment's amount in base units: a whole number above zero that a transfer instruction can
// carry, refused before anything is asked of a node.
std::uint64_t transferUnits(const std::string& amount) {
    const BigInt units = paymentAmount(amount);
    if (units > std::numeric_limits<std::uint64_t>::max()) throw ChainError("Amount out of range");
    return units.convert_to<std::uint64_t>();
}

// A node's refusal of a transaction in the user's words: one on the list, or the plain one for
// an answer that refused by its status.
std::string refusalText(const RPCError& e) {
    return sol::knownRefusal(e).value_or("The network refused the transaction; nothing was sent.");
}

// What a failed post of signed bytes says of them. refused: the node did not take them (a refusal
// on the list, a 4xx other than 408 and 429), `text` in the user's words; notPosted: nothing left
// this machine; unknownBlockhash: the node's preflight did not know their blockhash, which a node
// behind another that took them answers too; uncertain: anything else, the node holding them
// already included. The node's own words are read before its HTTP status.
struct PostVerdict {
    enum Kind { refused, notPosted, unknownBlockhash, uncertain } kind;
    std::string text;
};

PostVerdict judgePost(const std::exception& e) {
    if (sol::alreadyProcessed(e)) return {PostVerdict::uncertain, ""};
    if (sol::blockhashNotFound(e)) return {PostVerdict::unknownBlockhash, ""};
    if (auto known = sol::knownRefusal(e)) return {PostVerdict::refused, *known};
    switch (postFailureOf(e)) {
        case PostFailure::refused: return {PostVerdict::refused, "The network refused the transaction; nothing was sent."};
        case PostFailure::notPosted: return {PostVerdict::notPosted, kUnreachedText};
        default: return {PostVerdict::uncertain, ""};
    }
}

// A slot or block height as a node writes it; none for anything else.
std::optional<std::uint64_t> slotValue(const Json& value) {
    const auto number = jsonToInt64(value);
    if (!number || *number < 0 || *number > kMaxSlot) return std::nullopt;
    return static_cast<std::uint64_t>(*number);
}

// The slot an answer names for itself ("context.slot"); none when it names none a slot can be.
std::optional<std::uint64_t> contextSlot(const Json& result) {
    if (!result.is_object()) return std::nullopt;
    const auto context = result.find("context");
    if (context == result.end() || !context->is_object()) return std::nullopt;
    const auto slot = context->find("slot");
    return slot == context->end() ? std::nullopt : slotValue(*slot);
}

// A decimal slot or height kept in a payment record; none when unset or unreadable.
std::optional<std::uint64_t> recordSlot(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 13 || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return slotValue(Json(std::stoll(*text)));
}

std::uint64_t readU64(ByteView data, std::size_t offset) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[offset + i];
    return v;
}

}  // namespace

std::string toString(SolTokens token) {
    return token == SolTokens::solana ? "SolTokens.solana" : "SolTokens.pelko";
}

SolTokenSpecs SolTokenSpecs::tokenSpecs(SolTokens token, const ChainSettings& settings) {
    SolTokenSpecs s;
    s.rpcUrl = settings.value("solana.rpcUrl");
    s.derivationPath = kDerivationPath;
    if (token == SolTokens::solana) {
        s.apiParams.historyPath = "/account/txs/solana/";
    } else {
        s.mint = settings.value("solana.pelkoMint");
    }
    return s;
}

Solana::Solana(ChainContext context, SolTokens tokenKind)
    : BaseChain(context),
      specs(SolTokenSpecs::tokenSpecs(tokenKind, context.settings)),
      token(tokenKind),
      rpc_(makeService(context, specs.rpcUrl)) {
    apiParams = specs.apiParams;
}

std::string Solana::getPrivateKeyFromMnemonic(const std::vector<std::string>& words) {
    PhraseKeys keys = PhraseKeys::fromWords(words);
    return getPrivateKeyFromPhraseKeys(keys);
}

std::string Solana::getPrivateKeyFromPhraseKeys(PhraseKeys& keys) {
    const SecretBytes& key = keys.slip10Key(specs.derivationPath);
    const auto pub = ed25519::publicKey(key);
    return keyPairHex(key, pub);
}

SecretBytes Solana::getPrivateKeyFromHex(const std::string& privateKeyHex) const {
    if (!isHex(privateKeyHex) || privateKeyHex.size() % 2 != 0) throw ChainError("Invalid keypair");
    SecretBytes pair(fromHex(privateKeyHex));
    if (pair.size() != 64)
        throw ChainError(
            "Invalid Solana keypair length. A valid keypair must consist of exactly 64 bytes, "
            "combining both the seed and public key components.");
    SecretBytes seed(pair.view().first(32));
    const auto pub = ed25519::publicKey(seed);
    if (!constantTimeEqual(pub, pair.view().subspan(32))) throw ChainError("Invalid keypair");
    return seed;
}

sol::PublicKey Solana::addressOfSeed(const SecretBytes& seed) {
    return sol::PublicKey::fromBytes(ed25519::publicKey(seed));
}

ChainKeys Solana::getKeysFromPrivateHex(const std::string& privateKeyHex) {
    const SecretBytes seed = getPrivateKeyFromHex(privateKeyHex);
    const auto pub = ed25519::publicKey(seed);
    return ChainKeys(base58Encode(pub), keyPairHex(seed, pub), toHex(pub));
}

bool Solana::validateAddress(const std::string& address) noexcept {
    try {
        return base58Decode(address).size() == 32;
    } catch (...) {
        return false;
    }
}

std::string Solana::getBalance(const std::string& address) {
    const sol::PublicKey key = sol::PublicKey::fromBase58(address);
    const Json result = rpc_.request("getBalance", Json::array({key.toBase58()}));
    const auto value = result.is_object() && result.contains("value")
                           ? jsonToAmount(result["value"])
                           : std::nullopt;
    if (!value || *value > std::numeric_limits<std::uint64_t>::max()) throw ChainError("Unexpected getBalance answer");
    return toDecimalString(*value);
}

Solana::RecentBlockhash Solana::latestBlockhash() {
    const Json result =
        rpc_.request("getLatestBlockhash", Json::array({Json{{"commitment", "finalized"}}}));
    // The slot and the last valid height are what a later look-up proves the payment's fate by:
    // an answer without them is not one a payment is signed on.
    const Json* value = result.is_object() && result.contains("value") ? &result["value"] : nullptr;
    const auto slot = contextSlot(result);
    const auto lastValid = value && value->is_object() ? slotValue(value->value("lastValidBlockHeight", Json()))
                                                       : std::nullopt;
    if (!value || !value->is_object() || !value->contains("blockhash") || !(*value)["blockhash"].is_string() ||
        !slot || !lastValid)
        throw ChainError("Unexpected getLatestBlockhash answer");
    return {(*value)["blockhash"].get<std::string>(), *slot, *lastValid};
}

SolUnsignedTransaction Solana::buildTransactionParameters(const std::string& privateKeyHex,
                                                          const std::string& to,
                                                          const std::string& amount) {
    const sol::PublicKey sender = addressOfSeed(getPrivateKeyFromHex(privateKeyHex));
    const sol::PublicKey recipient = sol::PublicKey::fromBase58(to);
    const std::uint64_t lamports = transferUnits(amount);
    const RecentBlockhash recent = latestBlockhash();
    return {sol::compileV0(sender, {sol::systemTransfer(sender, recipient, lamports)}, recent.blockhash),
            sender, recent.slot, recent.lastValidBlockHeight};
}

std::string Solana::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                   const std::string& amount, const std::string& /*memo*/) {
    const SolUnsignedTransaction tx = buildTransactionParameters(privateKeyHex, to, amount);
    const Json result =
        rpc_.request("getFeeForMessage", Json::array({base64Encode(tx.message.serialize())}));
    if (!result.is_object() || !result.contains("value")) throw ChainError("Unexpected getFeeForMessage answer");
    if (result["value"].is_null()) return "null";
    const auto fee = jsonToAmount(result["value"]);
    if (!fee) throw ChainError("Unexpected getFeeForMessage answer");
    // What is shown must be what a send can pay; the network's own fee is far below this.
    feeBound("solana.maxFeeLamports", 1'000'000).checkCeiling(*fee);
    return toDecimalString(*fee);
}

void Solana::broadcast(const sol::Transaction& tx) { post(tx.serialize(), base58Encode(tx.signatures.at(0))); }

void Solana::post(const Bytes& serialized, const std::string& signature) {
    const Json config{{"encoding", "base58"},
                      {"skipPreflight", false},
                      {"preflightCommitment", "finalized"}};
    const Json result = rpc_.request("sendTransaction", Json::array({base58Encode(serialized), config}));
    if (!result.is_string() || result.get<std::string>() != signature)
        settings().debugLog("The node answered another signature for a broadcast");
}

std::string Solana::sendSigned(const sol::Message& message, const SecretBytes& seed,
                               const sol::PublicKey& signer) {
    const sol::Transaction tx = sol::signSingle(message, seed, signer);
    try {
        broadcast(tx);
    } catch (const std::exception& e) {
        // The same bytes again (the same blockhash signs them alike): the network has them.
        if (!sol::alreadyProcessed(e)) throw;
    }
    return base58Encode(tx.signatures.at(0));
}

namespace {

// A look-up of one signature's status, searching the history or the status cache alone.
Json signatureStatusParams(const std::string& signature, bool history) {
    return Json::array({Json::array({signature}), Json{{"searchTransactionHistory", history}}});
}

// A getSignatureStatuses answer for one signature: its status (null: unseen) and the slot it was
// read at. A status says whether the transaction failed ("err", null when it succeeded); one that
// does not cannot be told from a success, so it is no answer.
SolSlotRead readSignatureStatus(const Json& result, bool history) {
    if (!result.is_object() || !result.contains("value") || !result["value"].is_array() ||
        result["value"].size() != 1 ||
        !(result["value"][0].is_null() || (result["value"][0].is_object() && result["value"][0].contains("err"))))
        throw ChainError("Unexpected getSignatureStatuses answer");
    return {result["value"][0], contextSlot(result), history};
}

// Whether the cluster has confirmed the status's block. A block only processed may still be
// skipped, and the transaction then land in another one, with another outcome.
bool confirmed(const Json& status) {
    const auto level = status.find("confirmationStatus");
    return level != status.end() && level->is_string() && (*level == "confirmed" || *level == "finalized");
}

// Whether the status carries an error: the transaction was taken, its fee paid, and nothing else
// moved.
bool failedOnChain(const Json& status) {
    const auto err = status.find("err");
    return err != status.end() && !err->is_null();
}

// A node's refusal to search a history it does not keep: its code, or its words in whatever form
// a gateway passes them on.
bool noHistory(const std::exception& e) {
    const auto* rpcError = dynamic_cast<const RPCError*>(&e);
    return (rpcError && rpcError->code() == kNoHistoryCode) ||
           failureWords(e).find("transaction history is not available") != std::string::npos;
}

}  // namespace

SolSlotRead Solana::signatureStatus(const std::string& signature) {
    // getSignatureStatuses takes no minContextSlot: the answer's own slot is compared instead.
    try {
        return readSignatureStatus(rpc_.request("getSignatureStatuses", signatureStatusParams(signature, true)), true);
    } catch (const Failure& e) {
        if (!noHistory(e)) throw;
        settings().debugLog("The node keeps no transaction history; " + signature + " is looked up in its status cache");
    }
    return readSignatureStatus(rpc_.request("getSignatureStatuses", signatureStatusParams(signature, false)), false);
}

Solana::BlockhashValidity Solana::blockhashValidity(const std::string& blockhash) {
    // Read at the finalized level: no later block can take a transaction whose blockhash has
    // expired there.
    const Json result = rpc_.request("isBlockhashValid", Json::array({blockhash, Json{{"commitment", "finalized"}}}));
    if (!result.is_object() || !result.contains("value") || !result["value"].is_boolean())
        throw ChainError("Unexpected isBlockhashValid answer");
    return {result["value"].get<bool>(), contextSlot(result)};
}

Solana::SolLookUp Solana::lookUp(const PaymentRecord& record) {
    const std::string& signature = record.hash;
    SolSlotRead seen = signatureStatus(signature);
    // Only a record that names its blockhash and the blockhash's own slot can be proven gone: an
    // older record, made before the last valid height was kept, names a later slot the app read.
    const auto blockhashSlot = recordSlot(record.signedAtHeight);
    if (!seen.value.is_null() || !record.blockhash || !blockhashSlot || !recordSlot(record.lastValidBlockHeight))
        return {seen.value, false};
    // A null proves the payment never landed only where the node answers from its status cache,
    // which holds every slot the payment could have landed at until the span has passed. Past it a
    // null says no more than what the node's ledger keeps, and no answer tells that: a ledger that
    // starts late, or a node restarted from a newer snapshot, whose ledger has a gap while it names
    // block 0 as its first. Each answer is read by its own slot: any of them may come from another
    // node behind the one address.
    const std::uint64_t cacheEnd = *blockhashSlot + statusCacheSlots();
    const auto provesUnseen = [&](const SolSlotRead& read) {
        if (!read.historySearched) {
            settings().debugLog("A node without history answered the look-up of " + signature + "; it proves nothing");
            return false;
        }
        if (!read.slot || *read.slot > cacheEnd) {
            settings().debugLog("The look-up of " + signature + " was read past its status cache's span");
            return false;
        }
        return true;
    };
    if (!provesUnseen(seen)) return {seen.value, false};
    BlockhashValidity validity;
    try {
        validity = blockhashValidity(*record.blockhash);
    } catch (const std::exception& e) {
        settings().debugLog("The blockhash of " + signature + " could not be read: " + e.what());
        return {seen.value, false};
    }
    if (validity.valid) return {seen.value, false};
    // A node whose finalized slot is below the blockhash's own may not know it yet and calls it
    // invalid: its answer proves no expiry.
    if (!validity.readAt || *validity.readAt < *blockhashSlot) {
        settings().debugLog("A node behind the blockhash of " + signature + ", or naming no slot, called it expired");
        return {seen.value, false};
    }
    // Only a look-up at or past the expiry counts: one read before it may simply not have reached
    // the block that took the payment. One read earlier is asked once more.
    if (!seen.slot || *seen.slot < *validity.readAt) {
        try {
            seen = signatureStatus(signature);
        } catch (const std::exception& e) {
            settings().debugLog("The look-up of " + signature + " after its expiry failed: " + e.what());
            return {Json(), false};
        }
        if (!seen.value.is_null() || !provesUnseen(seen)) return {seen.value, false};
        if (!seen.slot || *seen.slot < *validity.readAt) {
            settings().debugLog("The look-up of " + signature + " came from a node behind the blockhash's expiry");
            return {seen.value, false};
        }
    }
    // One answer's stamp proves nothing of the data under it: a proxy may stamp its front node's
    // slot on statuses served from an index that trails it. The null is borne out only by the fee
    // payer's transactions, listed by a node that has itself reached the expiry's slot at finalized
    // (it refuses a minContextSlot it has not reached), reaching back to the blockhash's slot
    // without the payment.
    std::vector<Json> listed;
    try {
        listed = payerSignatures(sol::PublicKey::fromBase58(record.from), *validity.readAt);
    } catch (const std::exception& e) {
        settings().debugLog("The fee payer's transactions could not bear out the look-up of " + signature + ": " + e.what());
        return {Json(), false};
    }
    bool reachesBack = listed.size() < kPayerListLimit;
    for (const Json& entry : listed) {
        // Listed: it landed, and its entry tells how as a status does.
        if (entry["signature"] == signature) return {entry, false};
        reachesBack = reachesBack || *slotValue(entry["slot"]) < *blockhashSlot;
    }
    if (!reachesBack) {
        settings().debugLog("The fee payer's transactions listed for " + signature + " do not reach back to its blockhash");
        return {Json(), false};
    }
    return {Json(), true};
}

std::vector<Json> Solana::payerSignatures(const sol::PublicKey& payer, std::uint64_t minContextSlot) {
    const Json config{{"commitment", "finalized"}, {"minContextSlot", minContextSlot}, {"limit", kPayerListLimit}};
    const Json result = rpc_.request("getSignaturesForAddress", Json::array({payer.toBase58(), config}));
    const auto unexpected = [] { return ChainError("Unexpected getSignaturesForAddress answer"); };
    if (!result.is_array() || result.size() > kPayerListLimit) throw unexpected();
    std::vector<Json> out;
    for (const Json& entry : result) {
        if (!entry.is_object() || !entry.contains("signature") || !entry["signature"].is_string() ||
            !entry.contains("slot") || !slotValue(entry["slot"]) || !entry.contains("err"))
            throw unexpected();
        out.push_back(entry);
    }
    return out;
}

std::string Solana::awaitConfirmation(const PaymentRecord& record) {
    const std::string& signature = record.hash;
    const auto interval = durationSetting(settings(), "solana.confirmPollIntervalMs", std::chrono::seconds(1));
    const auto limit = durationSetting(settings(), "solana.confirmPollLimitMs", std::chrono::seconds(60));
    const long long polls = pollCount(interval, limit);
    for (long long poll = 1;; ++poll) {
        std::optional<SolLookUp> seen;
        try {
            seen = lookUp(record);
        } catch (const std::exception& e) {
            // A failed query counts as an answer without a status.
            settings().debugLog(std::string("Signature status query failed: ") + e.what());
        }
        if (seen && seen->status.is_object()) {
            // An error counts once the cluster confirmed it: at processed the block may still be
            // skipped and the transaction land elsewhere, as the held payment's check reads it too.
            if (confirmed(seen->status) && failedOnChain(seen->status)) {
                settings().debugLog("Transaction " + signature + " failed on the network: " + seen->status["err"].dump());
                throw ChainError("The transaction failed on the network. Signature: " + signature);
            }
            if (confirmed(seen->status)) return signature;
        } else if (seen && seen->expired) {
            settings().debugLog("Transaction " + signature + " expired unseen");
            throw ChainError("The network did not take the transaction before it expired; nothing was sent. Try again.");
        }
        if (poll >= polls) break;
        std::this_thread::sleep_for(interval);
    }
    throw NotYetConfirmed(signature, "Transaction " + signature + " was sent but not confirmed within " +
                                         waitText(limit) + "; it may still be confirmed later.");
}

std::string Solana::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                   const std::string& amount, const TransactionOptions& options) {
    const SecretBytes seed = getPrivateKeyFromHex(privateKeyHex);
    SolUnsignedTransaction unsignedTx;
    try {
        unsignedTx = buildTransactionParameters(privateKeyHex, to, amount);
    } catch (const RPCError& e) {
        settings().debugLog(std::string("The node refused a request before signing: ") + e.what());
        throw ChainError(refusalText(e));
    } catch (const Failure& e) {
        // The library's own words stand; a transport's or an unreadable answer's do not.
        if (!dynamic_cast<const HttpError*>(&e) && !dynamic_cast<const RPCAnswerError*>(&e)) throw;
        settings().debugLog(std::string("The node could not be reached: ") + e.what());
        throw ChainError(kUnreachedText);
    }
    const sol::Transaction tx = sol::signSingle(unsignedTx.message, seed, unsignedTx.feePayer);
    const Bytes serialized = tx.serialize();
    const PaymentRecord record{.hash = base58Encode(tx.signatures.at(0)),
                               .from = unsignedTx.feePayer.toBase58(),
                               .blockhash = base58Encode(unsignedTx.message.recentBlockhash),
                               .lastValidBlockHeight = std::to_string(unsignedTx.lastValidBlockHeight),
                               .signedAtHeight = std::to_string(unsignedTx.blockhashSlot),
                               .signedBytes = toHex(serialized)};
    if (options.record) *options.record = record;
    // The caller stores the record here; when it cannot, nothing is posted.
    if (options.onSigned) options.onSigned(record);
    const std::string& signature = record.hash;
    try {
        post(serialized, signature);
    } catch (const std::exception& e) {
        const PostVerdict verdict = judgePost(e);
        if (verdict.kind == PostVerdict::refused || verdict.kind == PostVerdict::notPosted) {
            settings().debugLog("Transaction " + signature + " was not taken: " + e.what());
            throw ChainError(verdict.text);
        }
        // A time-out, a lost connection, a server error, an error outside the refusals, a node
        // that holds it already or does not know its blockhash yet: it may have been taken.
        settings().debugLog("The broadcast of " + signature + " was answered with no refusal (" + e.what() + ")");
    }
    return awaitConfirmation(record);
}

PaymentState Solana::repost(const PaymentRecord& record) {
    if (record.signedBytes.empty()) throw ChainError("The payment has no signed bytes to post again");
    Bytes serialized;
    try {
        serialized = fromHex(record.signedBytes);
        const sol::Transaction tx = sol::Transaction::deserialize(serialized);
        if (tx.signatures.empty() || base58Encode(tx.signatures.at(0)) != record.hash) throw ChainError("");
    } catch (const std::exception&) {
        throw ChainError("The payment's signed bytes are not its own");
    }
    try {
        post(serialized, record.hash);
        return PaymentState::pending;
    } catch (const std::exception& e) {
        const PostVerdict::Kind kind = judgePost(e).kind;
        if (kind != PostVerdict::refused && kind != PostVerdict::unknownBlockhash) {
            settings().debugLog("The post of held transaction " + record.hash + " again proved nothing: " + e.what());
            return PaymentState::pending;
        }
        settings().debugLog("The node refused held transaction " + record.hash + " again: " + e.what());
    }
    // A refusal alone proves nothing (a lagging node knows no blockhash yet): the look-up decides.
    try {
        const PaymentState state = paymentState(record);
        if (state == PaymentState::mined || state == PaymentState::failed || state == PaymentState::gone) return state;
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The look-up after a refused post failed: ") + e.what());
    }
    return PaymentState::pending;
}

PaymentState Solana::paymentState(const PaymentRecord& record) {
    const SolLookUp seen = lookUp(record);
    if (seen.status.is_object()) {
        if (!confirmed(seen.status)) return PaymentState::pending;
        return failedOnChain(seen.status) ? PaymentState::failed : PaymentState::mined;
    }
    // No status: nothing of it is known, which proves nothing either way (unseen), unless a status
    // cache that still spans its blockhash shows it absent after the blockhash expired.
    return seen.expired ? PaymentState::gone : PaymentState::unseen;
}

std::optional<std::uint64_t> Solana::headHeight() {
    // The finalized slot, as the blockhash's own slot was read.
    const auto slot = slotValue(rpc_.request("getSlot", Json::array({Json{{"commitment", "finalized"}}})));
    if (!slot) throw ChainError("Unexpected getSlot answer");
    return slot;
}

std::uint64_t Solana::goneDepth() const { return depthSetting(settings(), kGoneDepthKey, kDefaultGoneDepth, 9); }

std::uint64_t Solana::statusCacheSlots() const {
    return depthSetting(settings(), kStatusCacheKey, kDefaultStatusCacheSlots, 4);
}

PelkoSPL::PelkoSPL(ChainContext context)
    : Solana(std::move(context), SolTokens::pelko), mint_(mintFromSpecs(specs)) {}

const sol::PublicKey& PelkoSPL::mintAddress() const {
    if (!mint_) throw ChainError("Invalid PELKO mint address");
    return *mint_;
}

std::vector<PelkoSPL::TokenAccount> PelkoSPL::tokenAccounts(const sol::PublicKey& owner) {
    const Json result = rpc().request(
        "getTokenAccountsByOwner",
        Json::array({owner.toBase58(), Json{{"mint", mintAddress().toBase58()}},
                     Json{{"encoding", "base64"}}}));
    if (!result.is_object() || !result.contains("value") || !result["value"].is_array())
        throw ChainError("Unexpected getTokenAccountsByOwner answer");
    // An entry in a shape not known here (another encoding, another token program's account) is
    // refused whole: read past, it would make a balance too small. Fields a node adds are no matter.
    const auto unknownShape = [] { return ChainError("Unexpected getTokenAccountsByOwner answer: an account in an unknown form"); };
    std::vector<TokenAccount> out;
    for (const Json& item : result["value"]) {
        const Json* account = item.is_object() && item.contains("account") ? &item["account"] : nullptr;
        if (!account || !account->is_object() || !item.contains("pubkey") || !item["pubkey"].is_string() ||
            !account->contains("owner") || !(*account)["owner"].is_string() || !account->contains("data"))
            throw unknownShape();
        if ((*account)["owner"].get<std::string>() != sol::tokenProgram().toBase58()) throw unknownShape();
        const Json& data = (*account)["data"];
        if (!data.is_array() || data.size() != 2 || !data[0].is_string() || data[1] != "base64") throw unknownShape();
        Bytes raw;
        try {
            raw = base64Decode(data[0].get<std::string>());
        } catch (const Failure&) {
            throw unknownShape();
        }
        // Token account layout: mint (32), owner (32), amount (u64 little-endian), delegate (36),
        // state (1: 0 uninitialised, 1 initialised, 2 frozen), ...; 165 bytes.
        if (raw.size() != 165 || raw[108] > 2) throw unknownShape();
        const ByteView view(raw);
        if (!std::equal(mintAddress().bytes.begin(), mintAddress().bytes.end(), view.begin()) ||
            !std::equal(owner.bytes.begin(), owner.bytes.end(), view.begin() + 32) || raw[108] == 0)
            continue;  // not an account of this owner for this mint, whatever the node says
        TokenAccount entry{.amount = readU64(view, 64), .frozen = raw[108] == 2};
        try {
            entry.address = sol::PublicKey::fromBase58(item["pubkey"].get<std::string>());
        } catch (const Failure&) {
            throw unknownShape();
        }
        out.push_back(entry);
    }
    return out;
}

std::string PelkoSPL::getBalance(const std::string& address) {
    // A node lists every account of the owner for the mint, in no set order: the balance is all.
    BigInt total = 0;
    for (const TokenAccount& account : tokenAccounts(sol::PublicKey::fromBase58(address))) total += account.amount;
    return toDecimalString(total);
}

namespace {

// The account at `associated` among `accounts` when it is listed and not frozen, else none.
const PelkoSPL::TokenAccount* associatedAmong(const std::vector<PelkoSPL::TokenAccount>& accounts,
                                               const sol::PublicKey& associated) {
    const auto it = std::find_if(accounts.begin(), accounts.end(),
                                 [&](const PelkoSPL::TokenAccount& a) { return a.address == associated && !a.frozen; });
    return it == accounts.end() ? nullptr : &*it;
}

}  // namespace

SolUnsignedTransaction PelkoSPL::buildTransactionParameters(const std::string& privateKeyHex,
                                                            const std::string& to,
                                                            const std::string& amount) {
    const sol::PublicKey sender = addressOfSeed(getPrivateKeyFromHex(privateKeyHex));
    const sol::PublicKey recipient = sol::PublicKey::fromBase58(to);
    const std::uint64_t units = transferUnits(amount);
    const auto source = tokenAccounts(sender);
    if (source.empty()) throw ChainError("No associated account for sender");
    // One transfer takes from one account: the associated one when it holds the amount, else the
    // one that holds most. Never an empty or frozen one.
    const TokenAccount* from = associatedAmong(source, sol::associatedTokenAddress(sender, mintAddress()));
    if (!from || from->amount < units || from->amount == 0) {
        from = nullptr;
        for (const TokenAccount& a : source)
            if (!a.frozen && a.amount > 0 && a.amount >= units && (!from || a.amount > from->amount)) from = &a;
    }
    if (!from) {
        BigInt total = 0;
        for (const TokenAccount& a : source) total += a.frozen ? 0 : a.amount;
        if (total < units || total == 0) throw ChainError("The PELKO balance is too low for this amount; nothing was sent.");
        throw ChainError("The PELKO balance is spread over several token accounts and none holds this amount alone; "
                         "send a smaller amount.");
    }
    std::vector<sol::Instruction> instructions;
    sol::PublicKey destination;
    const sol::PublicKey recipientAssociated = sol::associatedTokenAddress(recipient, mintAddress());
    const auto existing = tokenAccounts(recipient);
    const auto open = std::find_if(existing.begin(), existing.end(), [](const TokenAccount& a) { return !a.frozen; });
    if (const TokenAccount* associated = associatedAmong(existing, recipientAssociated)) {
        destination = associated->address;
    } else if (open != existing.end()) {
        destination = open->address;
    } else {
        destination = recipientAssociated;
        instructions.push_back(sol::createAssociatedTokenAccountIdempotent(
            sender, destination, recipient, mintAddress()));
    }
    instructions.push_back(sol::tokenTransfer(from->address, destination, sender, units));
    const RecentBlockhash recent = latestBlockhash();
    return {sol::compileV0(sender, instructions, recent.blockhash), sender, recent.slot, recent.lastValidBlockHeight};
}

std::string PelkoSPL::createTokenAccount(const std::string& privateKeyHex, const std::string& owner) {
    const SecretBytes seed = getPrivateKeyFromHex(privateKeyHex);
    const sol::PublicKey payer = addressOfSeed(seed);
    const sol::PublicKey ownerKey = sol::PublicKey::fromBase58(owner);
    const sol::PublicKey account = sol::associatedTokenAddress(ownerKey, mintAddress());
    const sol::Message message = sol::compileLegacy(
        payer, {sol::createAssociatedTokenAccountIdempotent(payer, account, ownerKey, mintAddress())},
        latestBlockhash().blockhash);
    sendSigned(message, seed, payer);
    return account.toBase58();
}

void registerSolanaChains(ChainRegistry& registry) {
    registry.add("solana", [](const ChainContext& c) { return std::make_unique<Solana>(c); });
    registry.add("pelko_spl", [](const ChainContext& c) { return std::make_unique<PelkoSPL>(c); });
}

}  // namespace chainlib
