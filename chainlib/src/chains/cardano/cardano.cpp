#include <chainlib/chains/cardano/cardano.h>

#include "cardano_address.h"
#include "cardano_keys.h"
#include "cardano_legacy.h"
#include "cardano_transaction.h"
#include "cbor.h"

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>

#include <limits>

namespace chainlib {
namespace {

constexpr const char* kIndexerUrlKey = "cardano.indexerUrl";
constexpr const char* kNotFound = "The requested component has not been found.";
constexpr std::size_t kPageSize = 100;
// A send would never need this many outputs; the bound only stops a looping indexer.
constexpr int kMaxPages = 1000;

std::string trimSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

BigInt quantityOf(const Json& entry) {
    if (auto v = jsonToAmount(entry.at("quantity"))) return *v;
    throw ChainError("Invalid quantity");
}

BigInt lovelaceIn(const Json& amounts) {
    BigInt sum = 0;
    if (!amounts.is_array()) return sum;
    for (const Json& a : amounts) {
        if (a.at("unit").get<std::string>() == "lovelace") sum += quantityOf(a);
    }
    return sum;
}

BigInt jsonNumber(const Json& v) {
    if (auto n = jsonToAmount(v)) return *n;
    throw ChainError("Invalid protocol parameters");
}

}  // namespace

BlockforestHTTPProvider::BlockforestHTTPProvider(std::string baseUrl, std::string projectId)
    : url(std::move(baseUrl)),
      client_(HttpClient::Options{.baseUrl = trimSlash(url),
                                  .headers = {{"Accept", "application/json"}, {"project_id", std::move(projectId)}},
                                  .timeout = std::chrono::milliseconds(defaultTimeout),
                                  .acceptAllStatus = true}) {}

Json BlockforestHTTPProvider::decode(const HttpResponse& response) const {
    Json body;
    try {
        body = parseJsonExact(response.body);
    } catch (const std::exception&) {
        throw ChainError("The Cardano indexer answered with status " + std::to_string(response.status));
    }
    if (body.is_object() && body.contains("status_code") && body.contains("error")) {
        const long status = static_cast<long>(jsonToInt64(body["status_code"]).value_or(response.status));
        std::string message = body.contains("message") && body["message"].is_string()
                                  ? body["message"].get<std::string>()
                                  : body["error"].is_string() ? body["error"].get<std::string>() : "Indexer error";
        throw IndexerError(status, message);
    }
    if (response.status < 200 || response.status >= 300) {
        throw ChainError("The Cardano indexer answered with status " + std::to_string(response.status));
    }
    return body;
}

Json BlockforestHTTPProvider::get(const std::string& path, const HttpQuery& query) const {
    if (url.empty()) throw ChainError("The Cardano indexer address is not set");
    return decode(client_.get(path, query, {{"Content-Type", "application/json"}}));
}

Json BlockforestHTTPProvider::post(const std::string& path, std::string body, const HttpHeaders& headers) const {
    if (url.empty()) throw ChainError("The Cardano indexer address is not set");
    return decode(client_.post(path, std::move(body), headers));
}

Cardano::Cardano(ChainContext context)
    : BaseChain(std::move(context)), provider(settings().value(kIndexerUrlKey), this->context().credential) {
    apiParams.historyPath = "/account/txs/cardano/";
}

std::string Cardano::getPrivateKeyFromMnemonic(const std::vector<std::string>& words) {
    // Only the entropy is needed; no seed is computed.
    PhraseKeys keys(bip39::mnemonicToEntropy(words), SecretBytes());
    return getPrivateKeyFromPhraseKeys(keys);
}

std::string Cardano::getPrivateKeyFromPhraseKeys(PhraseKeys& keys) {
    const SecretBytes& entropy = keys.entropy();
    if (keys.wordCount() < 15) {
        cbor::Writer w;
        w.bytes(entropy.view());
        Bytes encoded = w.take();
        ScopedWipe wipe(encoded);
        SecretBytes seed(blake2b256(encoded));
        std::string hex = toHex(seed);
        ScopedWipe wipeHex(hex);
        std::string text;
        text.reserve(legacyKeyPrefix.size() + hex.size());  // one buffer: nothing left unwiped
        text.append(legacyKeyPrefix).append(hex);
        return text;
    }
    return toHex(entropy);
}

CardanoChainKeys Cardano::cardanoKeys(const std::string& masterSeed) {
    const bool legacy = isLegacyKey(masterSeed);
    const std::string_view hex = std::string_view(masterSeed).substr(legacy ? legacyKeyPrefix.size() : 0);
    if (!isHex(hex) || hex.size() < 32 || hex.size() > 64 || (legacy && hex.size() != 64))
        throw ChainError("Invalid private key");
    SecretBytes seed(fromHex(hex));
    if (legacy) {
        const auto root = cardano::legacyRootKey(seed.view());
        const auto key = cardano::deriveLegacy(cardano::deriveLegacy(root, kHardened), kHardened);
        const auto address = cardano::legacyAddress(root, key, {kHardened, kHardened});
        Bytes pub33{0x00};
        const Bytes pub = key.publicKey();
        pub33.insert(pub33.end(), pub.begin(), pub.end());
        return CardanoChainKeys(address.text, toHex(key.key), toHex(pub33), key.chainCode);
    }
    const auto root = cardano::icarusMasterKey(seed.view());
    const auto account = root.derivePath("m/1852'/1815'/0'");
    const auto payment = account.derive(0).derive(0);
    const auto stake = account.derive(2).derive(0);
    const Bytes paymentPub = payment.publicKey();
    Bytes pub33{0x00};
    pub33.insert(pub33.end(), paymentPub.begin(), paymentPub.end());
    return CardanoChainKeys(cardano::baseAddress(paymentPub, stake.publicKey()), toHex(payment.key),
                            toHex(pub33), payment.chainCode);
}

ChainKeys Cardano::getKeysFromPrivateHex(const std::string& privateKeyHex) {
    return cardanoKeys(privateKeyHex);
}

bool Cardano::validateAddress(const std::string& address) noexcept {
    return cardano::isValidMainnetAddress(address);
}

std::string Cardano::getBalance(const std::string& address) {
    if (address.size() < 6) throw ChainError("Invalid address");
    if (!cardano::parseAddress(address)) throw ChainError("Invalid address");
    try {
        const Json details = provider.get("/addresses/" + urlEncodePathSegment(address) + "/total");
        const BigInt balance = lovelaceIn(details.at("received_sum")) - lovelaceIn(details.at("sent_sum"));
        if (balance < 0) throw ChainError("The Cardano indexer gave an invalid balance");
        return toDecimalString(balance) + ".0";
    } catch (const IndexerError& e) {
        if (std::string(e.what()) != kNotFound) throw;
        settings().debugLog(e.what());
        return "0";
    }
}

std::vector<cardano::Utxo> Cardano::unspentOutputs(const std::string& address) {
    std::vector<cardano::Utxo> out;
    for (int page = 1; page <= kMaxPages; ++page) {
        Json answer;
        try {
            answer = provider.get("/addresses/" + urlEncodePathSegment(address) + "/utxos",
                                  {{"page", std::to_string(page)}, {"count", std::to_string(kPageSize)}});
        } catch (const IndexerError& e) {
            if (std::string(e.what()) == kNotFound) break;  // an address never used has nothing to spend
            throw;
        }
        if (!answer.is_array()) throw ChainError("Invalid unspent outputs");
        for (const Json& item : answer) {
            cardano::Utxo u;
            u.txHash = fromHex(item.at("tx_hash").get<std::string>());
            if (u.txHash.size() != 32) throw ChainError("Invalid unspent outputs");
            const auto index = jsonToAmount(item.at("output_index"));
            if (!index || *index > std::numeric_limits<std::uint32_t>::max()) throw ChainError("Invalid unspent outputs");
            u.index = index->convert_to<std::uint64_t>();
            for (const Json& a : item.at("amount")) {
                const std::string unit = a.at("unit").get<std::string>();
                const BigInt q = quantityOf(a);
                if (unit == "lovelace") u.lovelace += q;
                else u.tokens[unit] += q;
            }
            out.push_back(std::move(u));
        }
        if (answer.size() < kPageSize) break;
    }
    return out;
}

const cardano::FeeParameters& Cardano::feeParameters() {
    if (!protocolParameters) {
        const Json p = provider.get("/epochs/latest/parameters");
        cardano::FeeParameters f;
        f.minFeeA = jsonNumber(p.at("min_fee_a"));
        f.minFeeB = jsonNumber(p.at("min_fee_b"));
        if (p.contains("coins_per_utxo_size") && !p["coins_per_utxo_size"].is_null())
            f.coinsPerUtxoByte = jsonNumber(p["coins_per_utxo_size"]);
        protocolParameters = f;
    }
    return *protocolParameters;
}

BigInt Cardano::calculateTransactionFee(std::size_t size) {
    const auto& p = feeParameters();
    return p.minFeeA * size + p.minFeeB;
}

cardano::BuiltTransaction Cardano::buildTransaction(const std::string& masterSeedHex, const std::string& to,
                                                    const std::string& amount, const std::string& memo) {
    CardanoChainKeys keys = cardanoKeys(masterSeedHex);
    const bool legacy = isLegacyKey(masterSeedHex);
    auto own = cardano::parseAddress(keys.address);
    auto recipient = cardano::parseAddress(to);
    if (!own) throw ChainError("Invalid address");
    // The ledger refuses outputs to another network or to a reward address; say so before signing.
    if (!recipient || !recipient->mainnet || recipient->kind == cardano::AddressKind::reward)
        throw ChainException("Invalid recipient address");
    const BigInt lovelace = truncateDecimal(amount);
    const auto utxos = unspentOutputs(keys.address);
    const auto& params = feeParameters();

    SecretBytes key(fromHex(keys.privateKey));
    const Bytes vkey = cardano::publicKeyOf(key.view());
    Bytes byronAttributes;
    if (legacy) {
        auto byron = cardano::parseByron(keys.address);
        if (!byron) throw ChainError("Invalid address");
        byronAttributes = byron->attributes;
    }
    auto finish = [&](const cardano::TxBody& body) {
        const Bytes hash = body.hash();
        const Bytes signature = cardano::signExtended(key.view(), hash);
        if (legacy) {
            return cardano::encodeTransaction(body.encode(), {},
                                              {{vkey, signature, keys.chainCode, byronAttributes}},
                                              body.auxiliaryData);
        }
        return cardano::encodeTransaction(body.encode(), {{vkey, signature}}, {}, body.auxiliaryData);
    };
    return cardano::buildTransaction(utxos, own->bytes, recipient->bytes, lovelace, memo, params, finish);
}

std::string Cardano::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const std::string& memo) {
    try {
        const BigInt fee = buildTransaction(privateKeyHex, to, amount, memo).fee;
        sendFeeBound({}).checkCeiling(fee);
        return toDecimalString(fee);
    } catch (const std::exception& e) {
        settings().debugLog(e.what());
        throw;
    }
}

std::string Cardano::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    const auto tx = buildTransaction(privateKeyHex, to, amount, options.memo);
    // Signed but not yet sent: a fee from hostile parameters goes no further.
    sendFeeBound(options).check(tx.fee);
    const Json answer = provider.post("/tx/submit", std::string(tx.bytes.begin(), tx.bytes.end()),
                                      {{"Content-Type", "application/cbor"}});
    if (!answer.is_string()) throw ChainError("The Cardano indexer did not return a transaction hash");
    return answer.get<std::string>();
}

FeeBound Cardano::sendFeeBound(const TransactionOptions& options) const {
    // A plain send costs about 0.2 ada.
    return feeBound("cardano.maxFee", 5'000'000, options);
}

void registerCardanoChains(ChainRegistry& registry) {
    registry.add("cardano", [](const ChainContext& c) { return std::make_unique<Cardano>(c); });
}

}  // namespace chainlib
