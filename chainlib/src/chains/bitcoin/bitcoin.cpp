#include <chainlib/chains/bitcoin/bitcoin.h>

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <algorithm>
#include <limits>
#include <map>

#include "btc_refusals.h"
#include "btc_transaction.h"
#include "skeleton_check.h"
#include "utils/answer_text.h"
#include "utils/held_outputs.h"
#include "utils/polling.h"

namespace chainlib {
namespace {

constexpr const char* kIndexerUrlKey = "bitcoin.indexerUrl";
constexpr const char* kBroadcastTokenKey = "bitcoin.broadcastToken";
constexpr const char* kDashBroadcastTokenKey = "bitcoin.dashBroadcastToken";

// How deep another transaction spending a payment's output must be before the payment counts as
// gone: a shallower block may still be replaced, and the payment mined after all.
constexpr const char* kGoneDepthKey = "bitcoin.goneDepth";
constexpr std::int64_t kDefaultGoneDepth = 6;

constexpr const char* kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";

std::string indexerUrl(const ChainSettings& settings, const std::string& chainName) {
    std::string url = settings.value(kIndexerUrlKey);
    const std::string marker = "#chainName#";
    for (auto pos = url.find(marker); pos != std::string::npos; pos = url.find(marker, pos + chainName.size())) {
        url.replace(pos, marker.size(), chainName);
    }
    return url;
}

// Whole base units above zero ("1500", "1e3"); a fraction of a base unit or zero is refused
// (paymentAmount), never cut to another amount than asked.
std::uint64_t amountValue(const std::string& amount) {
    const BigInt value = paymentAmount(amount);
    if (value > std::numeric_limits<std::int64_t>::max()) throw ChainError("Invalid amount");
    return value.convert_to<std::uint64_t>();
}

Bytes pubKeyHash(ByteView publicKey) {
    const auto h = hash160(publicKey);
    return Bytes(h.begin(), h.end());
}

std::string jsonText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (auto big = jsonToBigInt(value)) return toDecimalString(*big);
    return value.dump();
}

// A count of base units as the indexer gives it: digits, or a number with no fraction ("5.0")
// within the range a double holds exactly; nullopt for anything else (1.5, -1, "12abc", 1e300).
std::optional<BigInt> wholeUnits(const Json& value) {
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!(v >= 0 && v <= 9007199254740992.0) || v != static_cast<double>(static_cast<std::uint64_t>(v)))
            return std::nullopt;
        return BigInt(static_cast<std::uint64_t>(v));
    }
    return jsonToAmount(value);
}

// The highest tip height read as one: far above any of the family's chains for centuries.
constexpr std::int64_t kMaxTipHeight = 100'000'000;

// The indexer's own error text from an error answer, when it has one.
std::optional<std::string> indexerErrorText(const HttpResponse& response) {
    Json body;
    try {
        body = parseJsonExact(response.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!body.is_object()) return std::nullopt;
    const Json* error = nullptr;
    if (auto errors = body.find("errors"); errors != body.end()) {
        if (errors->is_array() && !errors->empty() && (*errors)[0].is_object() && (*errors)[0].contains("error")) {
            error = &(*errors)[0]["error"];
        }
    } else if (auto e = body.find("error"); e != body.end()) {
        error = &*e;
    }
    if (error == nullptr || error->is_null()) return std::nullopt;
    return jsonText(*error);
}

bool isTxid(const std::string& text) { return text.size() == 64 && isHex(text); }

std::vector<OutPoint> spentOutputs(const btc::UnsignedTx& tx) {
    std::vector<OutPoint> out;
    for (const auto& in : tx.inputs) out.push_back({toHex(Bytes(in.prevHash.rbegin(), in.prevHash.rend())), in.outputIndex});
    return out;
}

// How many blocks deep the indexer says the transaction is (0: not in a block).
std::int64_t depthOf(const Json& tx) {
    const auto it = tx.find("confirmations");
    if (it == tx.end()) return 0;
    const auto count = jsonToInt64(*it);
    return count && *count > 0 ? *count : 0;
}

bool confirmed(const Json& tx) { return depthOf(tx) >= 1; }

std::int64_t goneDepthSetting(const ChainSettings& settings) {
    return static_cast<std::int64_t>(depthSetting(settings, kGoneDepthKey, kDefaultGoneDepth));
}

// The signed bytes of a record read back as a transaction: the raw transaction, or (records
// stored before) the signed skeleton in JSON. Raw bytes never begin with "{": that would be a
// transaction version no chain of the family uses.
bool skeletonBytes(const Bytes& bytes) { return !bytes.empty() && bytes[0] == '{'; }

}  // namespace

// What the indexer shows of one output.
struct Bitcoin::OutputState {
    enum Kind { unknown, unspent, spent } kind = unknown;
    std::string spentBy;  // the spending transaction's id; "" when the indexer names none readable
    Bytes script;
};

// A held payment's signed bytes, checked against its hash, as they are posted again.
struct Bitcoin::HeldBytes {
    bool skeleton = false;  // a signed skeleton (records stored before), else the raw transaction
    std::string body;       // the skeleton's JSON, or the raw transaction in lowercase hex
    btc::UnsignedTx tx;
};

std::string toString(BTCChains chain) {
    switch (chain) {
        case BTCChains::bitcoin: return "BTCChains.bitcoin";
        case BTCChains::litecoin: return "BTCChains.litecoin";
        case BTCChains::dash: return "BTCChains.dash";
    }
    return "BTCChains.unknown";
}

const BTCChainSpecs& BTCChainSpecs::chainSpecs(BTCChains chain) {
    // Default fee-rate ceilings: above the highest rates each network has sustained, so only a
    // wrong or hostile indexer trips them; the settings "bitcoin.<chain>MaxFeePerVByte" move them.
    static const BTCChainSpecs bitcoin{"m/84'/0'/0'/0/0", {"bc", 0x00, 0x05}, {"/account/txs/bitcoin/"}, "btc", 500};
    static const BTCChainSpecs litecoin{"m/84'/2'/0'/0/0", {"ltc", 0x30, 0x32}, {"/account/txs/litecoin/"}, "ltc", 100};
    static const BTCChainSpecs dash{"m/44'/5'/0'/0/0", {"", 0x4c, 0x10}, {"/account/txs/dash/"}, "dash", 200};
    switch (chain) {
        case BTCChains::litecoin: return litecoin;
        case BTCChains::dash: return dash;
        case BTCChains::bitcoin: break;
    }
    return bitcoin;
}

Bitcoin::Bitcoin(ChainContext context, BTCChains chain)
    : BaseChain(std::move(context)),
      apiUrl(indexerUrl(settings(), BTCChainSpecs::chainSpecs(chain).apiChainName)),
      chainSpec(BTCChainSpecs::chainSpecs(chain)),
      chain_(chain),
      indexer_(HttpClient::Options{.baseUrl = apiUrl,
                                   .headers = {{"Accept", "application/json"}},
                                   .timeout = durationSetting(settings(), "bitcoin.timeoutMs", std::chrono::seconds(30))}) {
    apiParams = chainSpec.apiParams;
}

const HttpClient& Bitcoin::indexer() const {
    if (apiUrl.empty()) throw ChainError("The " + chainSpec.apiChainName + " indexer address is not set");
    return indexer_;
}

std::string Bitcoin::getPrivateKeyFromMnemonic(const std::vector<std::string>& words) {
    PhraseKeys keys = PhraseKeys::fromWords(words);
    return getPrivateKeyFromPhraseKeys(keys);
}

std::string Bitcoin::getPrivateKeyFromPhraseKeys(PhraseKeys& keys) {
    return toHex(keys.bip32Key(chainSpec.derivationPath));
}

SecretBytes Bitcoin::getPrivateKeyFromHex(const std::string& privateKeyHex) const {
    if (privateKeyHex.size() != 64 || !isHex(privateKeyHex)) throw ChainError("Invalid private key");
    SecretBytes key(fromHex(privateKeyHex));
    if (!secp256k1::isValidPrivateKey(key)) throw ChainError("Invalid private key");
    return key;
}

ChainKeys Bitcoin::getKeysFromPrivateHex(const std::string& privateKeyHex) {
    const SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
    const Bytes publicKey = secp256k1::publicKey(key);
    return ChainKeys(addressFromPubKeyHash(pubKeyHash(publicKey)), toHex(key), toHex(publicKey));
}

std::string Bitcoin::addressFromPubKeyHash(ByteView hash160) const {
    return segwitAddressEncode(chainSpec.network.bech32Prefix, 0, hash160);
}

Bytes Bitcoin::outputScript(const std::string& address) const {
    SegwitAddress decoded;
    try {
        decoded = segwitAddressDecode(chainSpec.network.bech32Prefix, address);
    } catch (const std::exception&) {
        throw ChainError("Invalid address");
    }
    if (decoded.version != 0 || (decoded.program.size() != 20 && decoded.program.size() != 32)) {
        throw ChainError("Invalid address");
    }
    return btc::witnessScript(0, decoded.program);
}

bool Bitcoin::validateAddress(const std::string& address) noexcept {
    try {
        outputScript(address);
        return true;
    } catch (...) {
        return false;
    }
}

std::string Bitcoin::getBalance(const std::string& address) {
    const HttpResponse response = indexer().get("/addrs/" + urlEncodePathSegment(address) + "/balance");
    if (response.status != 200) throw ChainError("Error getting balance: " + response.body);
    const Json body = parseJsonExact(response.body);
    const std::optional<BigInt> balance =
        body.is_object() && body.contains("balance") ? wholeUnits(body["balance"]) : std::nullopt;
    if (!balance) throw ChainError("Error getting balance: " + clippedForLog(response.body));
    return toDecimalString(*balance);
}

Json Bitcoin::buildTransactionParameters(const std::string& from, const std::string& to,
                                         const std::string& amount, const std::string& memo,
                                         const std::vector<OutPoint>& inputs) {
    Json outputs = Json::array();
    outputs.push_back(Json{{"addresses", Json::array({to})}, {"value", amountValue(amount)}});
    if (!memo.empty()) {
        // The memo's UTF-8 bytes, as swap routers read them.
        outputs.push_back(Json{{"script_type", "null-data"}, {"data_hex", toHex(asBytes(memo))}, {"value", 0}});
    }
    Json request = Json::object();
    // Named outputs are spent whatever else the indexer picks; it adds from the address as needed.
    Json in = Json::array();
    for (const OutPoint& point : inputs) in.push_back(Json{{"prev_hash", lowered(point.txid)}, {"output_index", point.index}});
    in.push_back(Json{{"addresses", Json::array({from})}});
    request["inputs"] = std::move(in);
    request["outputs"] = std::move(outputs);
    request["preference"] = "medium";
    const HttpResponse response =
        indexer().post("/txs/new", request.dump(), {{"Content-Type", "application/json"}});
    return parseJsonExact(response.body);
}

std::string Bitcoin::feeRateCeilingKey() const {
    switch (chain_) {
        case BTCChains::litecoin: return "bitcoin.litecoinMaxFeePerVByte";
        case BTCChains::dash: return "bitcoin.dashMaxFeePerVByte";
        case BTCChains::bitcoin: break;
    }
    return "bitcoin.bitcoinMaxFeePerVByte";
}

std::vector<Bytes> Bitcoin::verifiedSighashes(const Json& skeleton, ByteView publicKey,
                                              const std::string& to, const std::string& amount,
                                              const TransactionOptions& options) const {
    const std::string& memo = options.memo;
    if (auto errors = skeleton.find("errors"); errors != skeleton.end() && errors->is_array() && !errors->empty()) {
        // An answer that reports errors is no transaction to sign, whatever its status.
        const Json& first = (*errors)[0];
        if (!first.is_object() || !first.contains("error")) throw ChainError("Unable to create transaction");
        const std::string text = jsonText(first["error"]);
        settings().debugLog("The indexer reported an error with its transaction: " + loggable(text));
        throw ChainError(btc::refusalFor(0, text).userText);
    }
    btc::SkeletonExpectation expected;
    const Bytes ownHash = pubKeyHash(publicKey);
    expected.ownScript = outputScript(addressFromPubKeyHash(ownHash));
    expected.ownPubKeyHash = ownHash;
    expected.segwit = segwitInputs();
    expected.recipientScript = outputScript(to);
    expected.amount = amountValue(amount);
    if (!memo.empty()) expected.memo = toBytes(memo);
    // The rate ceiling is checked with the skeleton; the bound here only carries the shown fee.
    const FeeBound bound = feeBound(feeRateCeilingKey(), chainSpec.maxFeePerVByte,
                                    TransactionOptions{.shownFee = options.shownFee});
    // The ceiling is per virtual byte; checkSkeleton applies it to the transaction's size.
    if (bound.ceiling > std::numeric_limits<std::uint32_t>::max()) throw ChainError("Invalid setting " + feeRateCeilingKey());
    expected.maxFeePerVByte = bound.ceiling.convert_to<std::uint64_t>();
    btc::CheckedSkeleton checked;
    try {
        checked = btc::checkSkeleton(skeleton, expected);
        // A lagging indexer still offers what a pending payment spends: signing it again would
        // make a conflicting transaction that could replace the payment the user was told of.
        const std::vector<OutPoint> spent = spentOutputs(checked.tx);
        for (const OutPoint& point : spent) {
            if (avoided(options, point)) {
                settings().debugLog("The indexer offered output " + point.txid + ":" + std::to_string(point.index) +
                                    ", which a pending payment spends");
                throw ChainError(kPendingSpend);
            }
        }
        // The held payments' outputs were named, but the indexer builds the transaction: one that
        // takes no output of a held payment no node shows could be mined beside it.
        if (const auto held = heldNotSpent(options, spent)) {
            settings().debugLog("The indexer's transaction spends no output of held payment " + std::to_string(*held + 1));
            throw SpendsNoHeldOutput(*held);
        }
        // Signatures cover the spent values only partly (legacy: not at all; BIP-143: each input
        // its own), so every value is proven from its spent transaction before anything is
        // signed; otherwise signatures of two sessions could complete a transaction never shown.
        verifySpentOutputs(skeleton, expected.ownScript);
    } catch (const btc::SkeletonTooLarge& e) {
        settings().debugLog(std::string("The indexer's transaction is too large: ") + e.what());
        throw ChainError(btc::refusalFor(0, "too large").userText);
    } catch (const btc::SkeletonMismatch& e) {
        throw ChainError(std::string("The indexer's transaction does not match the request: ") + e.what());
    }
    bound.checkShown(BigInt(checked.fee));
    return std::move(checked.sighashes);
}

void Bitcoin::verifySpentOutputs(const Json& skeleton, ByteView ownScript) const {
    const btc::UnsignedTx tx = btc::parseSkeletonTx(skeleton.at("tx"));
    std::map<std::string, btc::RawTx> spent;  // each spent transaction is fetched once
    for (const auto& in : tx.inputs) {
        const std::string id = toHex(Bytes(in.prevHash.rbegin(), in.prevHash.rend()));
        auto it = spent.find(id);
        if (it == spent.end()) it = spent.emplace(id, provenTransaction(id)).first;
        const auto& outs = it->second.tx.outputs;
        // Litecoin counts an MWEB transaction's outputs after those of its canonical part, and
        // spending one takes an MWEB input, which this wallet cannot sign.
        if (in.outputIndex >= outs.size() && it->second.mwebTransaction()) {
            settings().debugLog("The indexer offered output " + id + ":" + std::to_string(in.outputIndex) +
                                ", which is inside MWEB");
            throw ChainError(
                "The account's funds include an output received inside MWEB, which this wallet cannot spend; nothing "
                "was sent.");
        }
        if (in.outputIndex >= outs.size() || outs[in.outputIndex].value != in.value ||
            !std::equal(outs[in.outputIndex].script.begin(), outs[in.outputIndex].script.end(), ownScript.begin(), ownScript.end())) {
            throw btc::SkeletonMismatch("a spent output is not the account's or not of the stated value");
        }
    }
}

btc::RawTx Bitcoin::provenTransaction(const std::string& id) const {
    HttpResponse response;
    try {
        response = indexer().get("/txs/" + id, {{"includeHex", "true"}});
    } catch (const HttpError& e) {
        // The indexer not answering is no word on the transaction; not knowing it is.
        if (!e.response() || e.response()->status != 404) throw;
        throw btc::SkeletonMismatch("a spent transaction is unknown to the indexer");
    }
    std::optional<btc::RawTx> raw;
    try {
        raw = rawTransaction(fromHex(parseJsonExact(response.body).at("hex").get<std::string>()));
    } catch (const std::exception& e) {
        // Bytes that do not read prove nothing either way: a form this wallet does not know is no
        // sign of a forged answer.
        settings().debugLog("The indexer's transaction " + id + " could not be read: " + e.what());
        throw ChainError("A transaction this payment spends is in a form this wallet cannot read; nothing was sent.");
    }
    // The id covers the transaction without its witnesses (BIP-144) and MWEB section: the hash of
    // the bytes as served is a SegWit transaction's wtxid, which no input names.
    if (btc::txid(*raw) != id) throw btc::SkeletonMismatch("a spent transaction is not the one it names");
    return std::move(*raw);
}

btc::RawTx Bitcoin::rawTransaction(ByteView bytes) const { return btc::parseRawTx(bytes, family()); }

btc::Family Bitcoin::family() const { return btc::Family::bitcoin; }
btc::Family Litecoin::family() const { return btc::Family::litecoin; }
btc::Family Dash::family() const { return btc::Family::dash; }

std::uint64_t Bitcoin::tipHeight() const {
    const HttpResponse response = indexer().get("");
    std::optional<std::int64_t> height;
    try {
        const Json body = parseJsonExact(response.body);
        if (body.is_object() && body.contains("height")) height = jsonToInt64(body["height"]);
    } catch (const std::exception&) {
    }
    if (!height || *height < 0 || *height > kMaxTipHeight) {
        settings().debugLog("The " + chainSpec.apiChainName + " indexer answered no tip height: " + loggable(response.body));
        throw ChainError("The " + chainSpec.apiChainName + " indexer answered no readable tip height");
    }
    return static_cast<std::uint64_t>(*height);
}

std::optional<std::uint64_t> Bitcoin::headHeight() { return tipHeight(); }

std::uint64_t Bitcoin::goneDepth() const { return static_cast<std::uint64_t>(goneDepthSetting(settings())); }

std::string Bitcoin::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const std::string& memo) {
    return getFeeEstimate(privateKeyHex, to, amount, TransactionOptions{.memo = memo});
}

std::string Bitcoin::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    amountValue(amount);  // before anything is asked of the indexer
    return beforeSigning([&] {
        const ChainKeys keys = getKeysFromPrivateHex(privateKeyHex);
        // The very skeleton the send asks for, so that the fee shown is the fee signed.
        const Json skeleton = skeletonFor(keys.address, to, amount, options);
        verifiedSighashes(skeleton, fromHex(keys.publicKey), to, amount,
                          TransactionOptions{.memo = options.memo,
                                             .avoidOutputs = options.avoidOutputs,
                                             .spendOneOf = options.spendOneOf});
        return jsonText(skeleton.at("tx").at("fees"));
    });
}

template <typename Step>
auto Bitcoin::beforeSigning(Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const HttpError& e) {
        // The indexer could not be asked for the transaction: nothing was signed.
        settings().debugLog(std::string("The indexer could not assemble the transaction: ") + e.what());
        throw ChainError("Unable to create transaction");
    } catch (const Failure&) {
        throw;  // refusals and bad input keep their own texts
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The transaction could not be built: ") + e.what());
        throw ChainError("Unknown error");
    }
}

std::vector<OutPoint> Bitcoin::heldOutputsToName(const TransactionOptions& options, ByteView ownScript) const {
    std::vector<OutPoint> named;
    for (std::size_t i = 0; i < options.spendOneOf.size(); ++i) {
        const auto& held = options.spendOneOf[i];
        // An output named for an earlier held payment that this one spends too covers both.
        if (std::any_of(named.begin(), named.end(), [&](const OutPoint& p) { return listed(held, p); })) continue;
        bool found = false;
        for (const OutPoint& point : held) {
            const OutputState state = outputState(point);
            if (state.kind == OutputState::unspent &&
                std::equal(state.script.begin(), state.script.end(), ownScript.begin(), ownScript.end())) {
                named.push_back(point);
                found = true;
                break;
            }
        }
        if (!found) {
            settings().debugLog("No output of held payment " + std::to_string(i + 1) +
                                " is shown unspent: none can be named");
            throw SpendsNoHeldOutput(i);
        }
    }
    return named;
}

Json Bitcoin::skeletonFor(const std::string& from, const std::string& to, const std::string& amount,
                          const TransactionOptions& options) {
    const std::vector<OutPoint> named = heldOutputsToName(options, outputScript(from));
    try {
        return buildTransactionParameters(from, to, amount, options.memo, named);
    } catch (const HttpError& e) {
        const auto text = e.response() ? indexerErrorText(*e.response()) : std::nullopt;
        if (!text) throw;  // no word from the indexer: the transport's failure
        settings().debugLog("The indexer could not assemble the transaction: " + loggable(*text));
        throw ChainError(btc::refusalFor(e.response()->status, *text).userText);
    }
}

std::string Bitcoin::signatureText(const Bytes& der) const {
    // SIGHASH_ALL, unless the indexer adds it itself.
    return sighashByteInSignature() ? toHex(der) + "01" : toHex(der);
}

std::string Bitcoin::broadcastToken() const { return settings().value(kBroadcastTokenKey); }

std::string Bitcoin::loggable(std::string text) const {
    // The indexer may quote the broadcast token back.
    const std::string token = broadcastToken();
    if (!token.empty()) {
        for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos)) {
            text.replace(pos, token.size(), "***");
        }
    }
    return clippedForLog(std::move(text));
}

std::string Bitcoin::signedTxid(const Json& signedSkeleton) const {
    const btc::UnsignedTx tx = btc::parseSkeletonTx(signedSkeleton.at("tx"));
    // Witnesses are not part of the id; a legacy input's script is.
    if (segwitInputs()) return btc::txid(btc::serializeTx(tx));
    const Json& signatures = signedSkeleton.at("signatures");
    const Json& pubkeys = signedSkeleton.at("pubkeys");
    if (!signatures.is_array() || !pubkeys.is_array() || signatures.size() != tx.inputs.size() ||
        pubkeys.size() != tx.inputs.size())
        throw ChainError("The signed transaction does not hold one signature per input");
    std::vector<Bytes> inputScripts;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        Bytes der = fromHex(signatures[i].get<std::string>());
        if (sighashByteInSignature()) {
            if (der.empty()) throw ChainError("The signed transaction holds an empty signature");
            der.pop_back();
        }
        inputScripts.push_back(btc::p2pkhInputScript(der, fromHex(pubkeys[i].get<std::string>())));
    }
    return btc::txid(btc::serializeTx(tx, &inputScripts));
}

Bitcoin::SignedPayment Bitcoin::sign(const std::string& privateKeyHex, Json skeleton, const std::string& to,
                                     const std::string& amount, const TransactionOptions& options) {
    const SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
    const Bytes publicKey = secp256k1::publicKey(key);
    const std::vector<Bytes> hashes = verifiedSighashes(skeleton, publicKey, to, amount, options);
    // Read just before signing: the depth a hold is counted in starts no earlier than this.
    const std::uint64_t signedAt = tipHeight();

    Json signatures = Json::array();
    Json pubkeys = Json::array();
    const std::string publicHex = toHex(publicKey);
    // The transaction the indexer assembles from these signatures, as a node takes it.
    btc::RawTx raw;
    raw.tx = btc::parseSkeletonTx(skeleton.at("tx"));
    raw.inputScripts.resize(raw.tx.inputs.size());
    raw.witnesses.resize(raw.tx.inputs.size());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        const Bytes der = secp256k1::signDer(key, hashes[i]);
        signatures.push_back(signatureText(der));
        pubkeys.push_back(publicHex);
        if (segwitInputs()) {
            Bytes withSighash = der;
            withSighash.push_back(static_cast<std::uint8_t>(btc::kSighashAll));
            raw.witnesses[i] = {std::move(withSighash), publicKey};
        } else {
            raw.inputScripts[i] = btc::p2pkhInputScript(der, publicKey);
        }
    }
    skeleton["signatures"] = std::move(signatures);
    skeleton["pubkeys"] = std::move(pubkeys);

    SignedPayment payment;
    payment.body = skeleton.dump();
    // Named by the id of that transaction; its bytes are what a re-post hands a node.
    payment.record = PaymentRecord{.hash = btc::txid(raw),
                                   .from = addressFromPubKeyHash(pubKeyHash(publicKey)),
                                   .outputs = spentOutputs(raw.tx),
                                   .signedAtHeight = std::to_string(signedAt),
                                   .signedBytes = toHex(btc::serializeSigned(raw))};
    if (payment.record.hash != signedTxid(skeleton))
        throw ChainError("The signed transaction is not the one the indexer assembles");
    return payment;
}

std::string Bitcoin::post(const SignedPayment& payment, const TransactionOptions& options) {
    if (options.record) *options.record = payment.record;
    // The caller stores the record here, before any byte leaves: a crash in the wait still holds it.
    if (options.onSigned) options.onSigned(payment.record);
    return broadcast(payment.body, payment.record);
}

std::string Bitcoin::sendTransaction(const std::string& privateKeyHex, Json skeleton, const std::string& to,
                                     const std::string& amount, const TransactionOptions& options) {
    return post(sign(privateKeyHex, std::move(skeleton), to, amount, options), options);
}

std::string Bitcoin::indexerText(const HttpError& e) const {
    if (!e.response()) return e.what();
    const auto text = indexerErrorText(*e.response());
    return loggable(text ? *text : "status " + std::to_string(e.response()->status) + ": " + e.response()->body);
}

HttpResponse Bitcoin::postSigned(const std::string& body) const {
    return indexer().post("/txs/send", body, {{"Content-Type", "application/json"}}, {{"token", broadcastToken()}});
}

std::string Bitcoin::broadcast(const std::string& body, const PaymentRecord& record) {
    const std::string& txid = record.hash;
    HttpResponse response;
    try {
        response = postSigned(body);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::unreached || e.kind() == HttpError::Kind::invalidRequest) {
            settings().debugLog("Transaction " + txid + " could not be handed to the indexer: " + e.what());
            throw ChainError(kUnreachedText);
        }
        const long status = e.response() ? e.response()->status : 0;
        const std::string text = indexerText(e);
        switch (btc::judgeBroadcast(status, text, e.response() ? e.response()->body : "")) {
            case btc::Verdict::refused:
                settings().debugLog("The indexer refused transaction " + txid + ": " + text);
                throw ChainError(btc::refusalFor(status, text).userText);
            case btc::Verdict::held:
                settings().debugLog("The indexer already holds transaction " + txid + " (" + text + ")");
                return awaitIndexed(record);
            case btc::Verdict::spent:
                // What a node answers for these very bytes once they are mined, or posted twice on
                // the way: only the look-up and a spender at depth say more.
                settings().debugLog("The indexer answered transaction " + txid + " as spending what is spent (" +
                                    text + "); looking it up");
                return awaitIndexed(record);
            case btc::Verdict::uncertain: break;
        }
        // A server error, a gateway's page, a time-out, a dropped connection: it may have been taken.
        settings().debugLog("The answer to the broadcast of " + txid + " was lost (" + e.what() + ": " + text +
                            "); looking it up");
        return awaitIndexed(record);
    }
    // A success answers with the transaction it took; one with an error or without it says
    // nothing for sure.
    std::optional<std::string> answered;
    try {
        const Json answer = parseJsonExact(response.body);
        if (!answer.contains("error") && !answer.contains("errors")) answered = answer.at("tx").at("hash").get<std::string>();
    } catch (const std::exception&) {
    }
    if (!answered) {
        settings().debugLog("The indexer answered the broadcast of " + txid + " without the transaction (" +
                            loggable(response.body) + "); looking it up");
        return awaitIndexed(record);
    }
    if (lowered(*answered) != txid)
        settings().debugLog("The indexer took transaction " + txid + " but answered another hash (" + loggable(*answered) + ")");
    return txid;
}

std::string Bitcoin::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    amountValue(amount);  // before anything is asked of the indexer
    const ChainKeys keys = getKeysFromPrivateHex(privateKeyHex);
    const SignedPayment payment = beforeSigning(
        [&] { return sign(privateKeyHex, skeletonFor(keys.address, to, amount, options), to, amount, options); });
    return post(payment, options);
}

std::optional<Json> Bitcoin::indexedTransaction(const std::string& txid, const HttpQuery& query) const {
    HttpResponse response;
    try {
        response = indexer().get("/txs/" + urlEncodePathSegment(txid), query);
    } catch (const HttpError& e) {
        if (e.response() && e.response()->status == 404) return std::nullopt;
        throw;
    }
    Json tx = parseJsonExact(response.body);
    if (!tx.is_object() || !tx.contains("hash") || !tx["hash"].is_string() || lowered(tx["hash"].get<std::string>()) != txid)
        throw ChainError("The " + chainSpec.apiChainName + " indexer answered for another transaction");
    return tx;
}

std::string Bitcoin::awaitIndexed(const PaymentRecord& record) {
    const std::string& txid = record.hash;
    const auto interval = durationSetting(settings(), "bitcoin.lookupIntervalMs", std::chrono::seconds(1));
    const auto limit = durationSetting(settings(), "bitcoin.lookupLimitMs", std::chrono::seconds(30));
    if (pollUntil(interval, limit, [&] { return indexedTransaction(txid).has_value(); })) return txid;
    // Not shown is no proof of anything; another transaction spending its output in a block is.
    std::optional<PaymentState> state;
    bool itselfHeld = false;
    try {
        state = observe(record, itselfHeld);
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The look-up of transaction " + txid + " failed: ") + e.what());
    }
    if (state == PaymentState::gone) {
        settings().debugLog("An output transaction " + txid + " spends was spent by another transaction deep in the chain");
        throw ChainError("The network did not take the transaction; nothing was sent. Try again later.");
    }
    // Sent when the network shows the payment itself; something else holding its output says
    // nothing of whether it was taken.
    if (state == PaymentState::mined || (state == PaymentState::pending && itselfHeld)) return txid;
    throw NotYetConfirmed(txid, "Transaction " + txid + " was sent but the network has not shown it within " +
                                    waitText(limit) + "; it may still be confirmed later.");
}

Bitcoin::HeldBytes Bitcoin::heldBytes(const PaymentRecord& record) const {
    if (record.signedBytes.empty()) throw ChainError("The payment's signed transaction is missing");
    const std::string hash = lowered(record.hash);
    try {
        const Bytes bytes = fromHex(record.signedBytes);
        if (skeletonBytes(bytes)) {
            HeldBytes held{.skeleton = true, .body = std::string(bytes.begin(), bytes.end())};
            const Json skeleton = parseJsonExact(held.body);
            if (signedTxid(skeleton) == hash) {
                held.tx = btc::parseSkeletonTx(skeleton.at("tx"));
                return held;
            }
        } else {
            const btc::RawTx raw = rawTransaction(bytes);
            if (btc::txid(raw) == hash) return HeldBytes{.skeleton = false, .body = lowered(record.signedBytes), .tx = raw.tx};
        }
    } catch (const std::exception&) {
    }
    throw ChainError("The payment's signed transaction is not the one its hash names");
}

HttpResponse Bitcoin::postHeld(const HeldBytes& held) const {
    if (held.skeleton) return postSigned(held.body);
    return indexer().post("/txs/push", Json{{"tx", held.body}}.dump(), {{"Content-Type", "application/json"}},
                          {{"token", broadcastToken()}});
}

PaymentState Bitcoin::repost(const PaymentRecord& record) {
    const std::string hash = lowered(record.hash);
    if (!isTxid(hash)) throw ChainError("Invalid transaction hash");
    const HeldBytes held = heldBytes(record);
    try {
        postHeld(held);
        settings().debugLog("The indexer took transaction " + hash + " again");
        return PaymentState::pending;
    } catch (const HttpError& e) {
        const long status = e.response() ? e.response()->status : 0;
        const std::string text = indexerText(e);
        settings().debugLog("The indexer answered the re-post of transaction " + hash + ": " + text);
        const btc::Verdict verdict = btc::judgeBroadcast(status, text, e.response() ? e.response()->body : "");
        if (verdict != btc::Verdict::spent && verdict != btc::Verdict::held) return PaymentState::pending;
    }
    // Held already, or refused as spent, which is also the answer to its own bytes once mined: only
    // the look-up, or another transaction deep in the chain taking an output, says more.
    try {
        const PaymentState state = paymentState(record);
        return state == PaymentState::unseen ? PaymentState::pending : state;
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The look-up after the re-post failed: ") + e.what());
        return PaymentState::pending;
    }
}

Bitcoin::OutputState Bitcoin::outputState(const OutPoint& point) const {
    const std::string id = lowered(point.txid);
    if (!isTxid(id)) throw ChainError("Invalid transaction hash");
    const auto funding = indexedTransaction(id, {{"outstart", std::to_string(point.index)}, {"limit", "1"}});
    OutputState state;
    if (!funding) return state;
    const auto outputs = funding->find("outputs");
    if (outputs == funding->end() || !outputs->is_array() || outputs->empty() || !(*outputs)[0].is_object()) return state;
    const Json& output = (*outputs)[0];
    if (const auto script = output.find("script"); script != output.end() && script->is_string() && isHex(script->get<std::string>()))
        state.script = fromHex(script->get<std::string>());
    const auto spender = output.find("spent_by");
    if (spender == output.end() || spender->is_null() || (spender->is_string() && spender->get<std::string>().empty())) {
        state.kind = OutputState::unspent;
        return state;
    }
    state.kind = OutputState::spent;
    if (spender->is_string() && isTxid(lowered(spender->get<std::string>()))) state.spentBy = lowered(spender->get<std::string>());
    return state;
}

Bitcoin::Spender Bitcoin::spenderOf(const std::string& spender, const OutPoint& point, const btc::UnsignedTx* own) const {
    // Read from the spender's own answer: its bytes, that they spend the output, and its depth.
    const auto other = indexedTransaction(spender, {{"includeHex", "true"}});
    if (!other) return Spender::inPlace;  // a look-up that trails the output's answer
    std::optional<btc::RawTx> raw;
    try {
        const auto hex = other->find("hex");
        if (hex != other->end() && hex->is_string()) raw = rawTransaction(fromHex(hex->get<std::string>()));
    } catch (const std::exception&) {
    }
    const auto spends = [&](const btc::TxInput& in) {
        return in.outputIndex == point.index && toHex(Bytes(in.prevHash.rbegin(), in.prevHash.rend())) == lowered(point.txid);
    };
    if (!raw || btc::txid(*raw) != spender || std::none_of(raw->tx.inputs.begin(), raw->tx.inputs.end(), spends)) {
        settings().debugLog("The indexer's transaction " + spender + " does not show that it spends " + point.txid + ":" +
                            std::to_string(point.index));
        return Spender::inPlace;
    }
    // The payment itself with other input scripts (a legacy input's script can be altered in
    // transit): it pays what the payment pays.
    if (own && btc::sameUnsigned(raw->tx, *own)) return confirmed(*other) ? Spender::itselfMined : Spender::inPlace;
    return depthOf(*other) >= goneDepthSetting(settings()) ? Spender::deep : Spender::inPlace;
}

PaymentState Bitcoin::paymentState(const PaymentRecord& record) {
    bool itselfHeld = false;
    return observe(record, itselfHeld);
}

PaymentState Bitcoin::observe(const PaymentRecord& record, bool& itselfHeld) {
    const std::string hash = lowered(record.hash);
    if (!isTxid(hash)) throw ChainError("Invalid transaction hash");
    const auto tx = indexedTransaction(hash);
    if (tx && confirmed(*tx)) return PaymentState::mined;
    std::optional<HeldBytes> own;
    try {
        if (!record.signedBytes.empty()) own = heldBytes(record);
    } catch (const std::exception&) {
    }
    itselfHeld = tx.has_value();
    bool held = itselfHeld;
    std::map<std::string, Spender> spenders;  // each spender is looked up once
    for (const OutPoint& spent : record.outputs) {
        const OutputState state = outputState(spent);
        if (state.kind != OutputState::spent) continue;
        // Spent by the payment itself, or by something the indexer does not name: a node holds the
        // payment or something in its place.
        if (state.spentBy.empty() || state.spentBy == hash) {
            held = true;
            itselfHeld = itselfHeld || state.spentBy == hash;
            continue;
        }
        auto known = spenders.find(state.spentBy);
        if (known == spenders.end()) known = spenders.emplace(state.spentBy, spenderOf(state.spentBy, spent, own ? &own->tx : nullptr)).first;
        switch (known->second) {
            case Spender::deep: return PaymentState::gone;
            case Spender::itselfMined: return PaymentState::mined;
            case Spender::inPlace: held = true; break;
        }
    }
    return held ? PaymentState::pending : PaymentState::unseen;
}

Bytes Dash::outputScript(const std::string& address) const {
    Bytes payload;
    try {
        payload = base58CheckDecode(address);
    } catch (const std::exception&) {
        throw ChainError("Invalid address");
    }
    if (payload.size() != 21 || payload[0] != chainSpec.network.pubKeyHash) throw ChainError("Invalid address");
    return btc::p2pkhScript(ByteView(payload).subspan(1));
}

std::string Dash::addressFromPubKeyHash(ByteView hash160) const {
    Bytes payload{chainSpec.network.pubKeyHash};
    payload.insert(payload.end(), hash160.begin(), hash160.end());
    return base58CheckEncode(payload);
}

std::string Dash::broadcastToken() const { return settings().value(kDashBroadcastTokenKey); }

void registerBitcoinChains(ChainRegistry& registry) {
    registry.add("bitcoin", [](const ChainContext& c) { return std::make_unique<Bitcoin>(c); });
    registry.add("litecoin", [](const ChainContext& c) { return std::make_unique<Litecoin>(c); });
    registry.add("dash", [](const ChainContext& c) { return std::make_unique<Dash>(c); });
}

}  // namespace chainlib
