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

#include "btc_transaction.h"
#include "skeleton_check.h"

namespace chainlib {
namespace {

constexpr const char* kIndexerUrlKey = "bitcoin.indexerUrl";
constexpr const char* kBroadcastTokenKey = "bitcoin.broadcastToken";
constexpr const char* kDashBroadcastTokenKey = "bitcoin.dashBroadcastToken";

std::string indexerUrl(const ChainSettings& settings, const std::string& chainName) {
    std::string url = settings.value(kIndexerUrlKey);
    const std::string marker = "#chainName#";
    for (auto pos = url.find(marker); pos != std::string::npos; pos = url.find(marker, pos + chainName.size())) {
        url.replace(pos, marker.size(), chainName);
    }
    return url;
}

// Whole base units, cut toward zero ("1500.9" -> 1500, "1e3" -> 1000).
std::uint64_t amountValue(const std::string& amount) {
    const BigInt value = truncateDecimal(amount);
    if (value < 0 || value > std::numeric_limits<std::int64_t>::max()) throw ChainError("Invalid amount");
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

}  // namespace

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
      indexer_(HttpClient::Options{.baseUrl = apiUrl, .headers = {{"Accept", "application/json"}}}) {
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
    if (!body.is_object() || !body.contains("balance")) throw ChainError("Error getting balance: " + response.body);
    return jsonText(body["balance"]);
}

Json Bitcoin::buildTransactionParameters(const std::string& from, const std::string& to,
                                         const std::string& amount, const std::string& memo) {
    Json outputs = Json::array();
    outputs.push_back(Json{{"addresses", Json::array({to})}, {"value", amountValue(amount)}});
    if (!memo.empty()) {
        // The memo's UTF-8 bytes, as swap routers read them.
        outputs.push_back(Json{{"script_type", "null-data"}, {"data_hex", toHex(asBytes(memo))}, {"value", 0}});
    }
    Json request = Json::object();
    request["inputs"] = Json::array({Json{{"addresses", Json::array({from})}}});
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
                                              const std::string& memo,
                                              const std::optional<std::string>& shownFee) const {
    if (auto errors = skeleton.find("errors"); errors != skeleton.end() && errors->is_array() && !errors->empty()) {
        // An answer that reports errors is no transaction to sign, whatever its status.
        const Json& first = (*errors)[0];
        if (first.is_object() && first.contains("error")) throw ChainError(jsonText(first["error"]));
        throw ChainError("Unable to create transaction");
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
                                    TransactionOptions{.shownFee = shownFee});
    // The ceiling is per virtual byte; checkSkeleton applies it to the transaction's size.
    if (bound.ceiling > std::numeric_limits<std::uint32_t>::max()) throw ChainError("Invalid setting " + feeRateCeilingKey());
    expected.maxFeePerVByte = bound.ceiling.convert_to<std::uint64_t>();
    btc::CheckedSkeleton checked;
    try {
        checked = btc::checkSkeleton(skeleton, expected);
        // Signatures cover the spent values only partly (legacy: not at all; BIP-143: each input
        // its own), so every value is proven from its spent transaction before anything is
        // signed; otherwise signatures of two sessions could complete a transaction never shown.
        verifySpentOutputs(skeleton, expected.ownScript);
    } catch (const btc::SkeletonMismatch& e) {
        throw ChainError(std::string("The indexer's transaction does not match the request: ") + e.what());
    }
    bound.checkShown(BigInt(checked.fee));
    return std::move(checked.sighashes);
}

void Bitcoin::verifySpentOutputs(const Json& skeleton, ByteView ownScript) const {
    const btc::UnsignedTx tx = btc::parseSkeletonTx(skeleton.at("tx"));
    std::map<std::string, std::vector<btc::TxOutput>> spent;
    for (const auto& in : tx.inputs) {
        const std::string id = toHex(Bytes(in.prevHash.rbegin(), in.prevHash.rend()));
        auto it = spent.find(id);
        if (it == spent.end()) {
            const HttpClient& client = indexer();
            std::vector<btc::TxOutput> outputs;
            try {
                const HttpResponse response = client.get("/txs/" + id, {{"includeHex", "true"}});
                const Json body = parseJsonExact(response.body);
                const Bytes raw = fromHex(body.at("hex").get<std::string>());
                const auto h = doubleSha256(raw);
                if (!std::equal(h.begin(), h.end(), in.prevHash.begin(), in.prevHash.end())) {
                    throw btc::SkeletonMismatch("a spent transaction is not the one it names");
                }
                outputs = btc::parseRawTxOutputs(raw);
            } catch (const btc::SkeletonMismatch&) {
                throw;
            } catch (const std::exception&) {
                throw btc::SkeletonMismatch("a spent transaction could not be read");
            }
            it = spent.emplace(id, std::move(outputs)).first;
        }
        const auto& outs = it->second;
        if (in.outputIndex >= outs.size() || outs[in.outputIndex].value != in.value ||
            !std::equal(outs[in.outputIndex].script.begin(), outs[in.outputIndex].script.end(), ownScript.begin(), ownScript.end())) {
            throw btc::SkeletonMismatch("a spent output is not the account's or not of the stated value");
        }
    }
}

std::string Bitcoin::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const std::string& memo) {
    const ChainKeys keys = getKeysFromPrivateHex(privateKeyHex);
    const Json skeleton = buildTransactionParameters(keys.address, to, amount, memo);
    // A fee shown to the user must be the fee the send would pay.
    verifiedSighashes(skeleton, fromHex(keys.publicKey), to, amount, memo, std::nullopt);
    return jsonText(skeleton.at("tx").at("fees"));
}

std::string Bitcoin::signatureText(const Bytes& der) const {
    return toHex(der) + "01";  // SIGHASH_ALL
}

std::string Bitcoin::broadcastToken() const { return settings().value(kBroadcastTokenKey); }

Json Bitcoin::sendTransaction(const std::string& privateKeyHex, Json skeleton, const std::string& to,
                              const std::string& amount, const std::string& memo,
                              const std::optional<std::string>& shownFee) {
    const SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
    const Bytes publicKey = secp256k1::publicKey(key);
    const std::vector<Bytes> hashes = verifiedSighashes(skeleton, publicKey, to, amount, memo, shownFee);

    Json signatures = Json::array();
    Json pubkeys = Json::array();
    const std::string publicHex = toHex(publicKey);
    for (const auto& hash : hashes) {
        signatures.push_back(signatureText(secp256k1::signDer(key, hash)));
        pubkeys.push_back(publicHex);
    }
    skeleton["signatures"] = std::move(signatures);
    skeleton["pubkeys"] = std::move(pubkeys);

    const HttpResponse response = indexer().post("/txs/send", skeleton.dump(), {{"Content-Type", "application/json"}},
                                                {{"token", broadcastToken()}});
    return parseJsonExact(response.body);
}

std::string Bitcoin::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    const ChainKeys keys = getKeysFromPrivateHex(privateKeyHex);
    try {
        const Json skeleton = buildTransactionParameters(keys.address, to, amount, options.memo);
        const Json answer = sendTransaction(privateKeyHex, skeleton, to, amount, options.memo, options.shownFee);
        const Json& hash = answer.at("tx").at("hash");
        if (!hash.is_string()) throw std::runtime_error("hash");
        return hash.get<std::string>();
    } catch (const HttpError& e) {
        if (!e.response()) throw ChainError("Unable to create transaction");
        if (auto text = indexerErrorText(*e.response())) {
            // The indexer's own words, less the broadcast token should it quote it back.
            const std::string token = broadcastToken();
            if (!token.empty()) {
                for (auto pos = text->find(token); pos != std::string::npos; pos = text->find(token, pos)) {
                    text->replace(pos, token.size(), "***");
                }
            }
            throw ChainError(*text);
        }
        throw ChainError("Unable to create transaction");
    } catch (const ChainError&) {
        throw;  // refusals and bad input keep their own clear text
    } catch (const std::exception&) {
        throw ChainError("Unknown error");
    }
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

std::string Dash::signatureText(const Bytes& der) const {
    return toHex(der);  // the indexer adds the sighash byte for Dash
}

std::string Dash::broadcastToken() const { return settings().value(kDashBroadcastTokenKey); }

void registerBitcoinChains(ChainRegistry& registry) {
    registry.add("bitcoin", [](const ChainContext& c) { return std::make_unique<Bitcoin>(c); });
    registry.add("litecoin", [](const ChainContext& c) { return std::make_unique<Litecoin>(c); });
    registry.add("dash", [](const ChainContext& c) { return std::make_unique<Dash>(c); });
}

}  // namespace chainlib
