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

#include "utils/answer_text.h"
#include "utils/polling.h"

#include <algorithm>
#include <limits>

namespace chainlib {
namespace {

constexpr const char* kIndexerUrlKey = "cardano.indexerUrl";
constexpr const char* kNotFound = "The requested component has not been found.";
constexpr const char* kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";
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

// The node's refusal of a submission (its ledger failure names) in the user's words.
std::string refusalText(long status, const std::string& nodeText) {
    if (mentions(nodeText, {"BadInputsUTxO", "ValueNotConservedUTxO"}))
        return "Part of this balance is already being spent by another payment; nothing was sent. Try again once it "
               "is confirmed.";
    if (mentions(nodeText, {"FeeTooSmallUTxO"}))
        return "The fee is too low for the network to accept this payment; nothing was sent.";
    if (mentions(nodeText, {"OutputTooSmallUTxO", "OutputTooBigUTxO"}))
        return "The amount is below the network's minimum for a payment; nothing was sent.";
    if (mentions(nodeText, {"WrongNetwork"})) return "The recipient address is not valid for this network; nothing was sent.";
    if (mentions(nodeText, {"Mempool is full", "mempool is full"}) || status == 425)
        return "The network is busy; nothing was sent. Try again later.";
    if (status == 402 || status == 403 || status == 418 || status == 429)
        return "The Cardano indexer refused the request; nothing was sent. Try again later.";
    return "The network refused the transaction; nothing was sent.";
}

bool isTxHash(const std::string& text) { return text.size() == 64 && isHex(text); }

}  // namespace

BlockforestHTTPProvider::BlockforestHTTPProvider(std::string baseUrl, std::string projectId,
                                                 std::chrono::milliseconds timeout)
    : url(std::move(baseUrl)),
      client_(HttpClient::Options{.baseUrl = trimSlash(url),
                                  .headers = {{"Accept", "application/json"}, {"project_id", std::move(projectId)}},
                                  .timeout = timeout,
                                  .acceptAllStatus = true}) {}

Json BlockforestHTTPProvider::decode(const HttpResponse& response) const {
    Json body;
    try {
        body = parseJsonExact(response.body);
    } catch (const std::exception&) {
        throw IndexerError(response.status, "The Cardano indexer answered with status " + std::to_string(response.status));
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
    : BaseChain(std::move(context)),
      provider(settings().value(kIndexerUrlKey), this->context().credential,
               durationSetting(settings(), "cardano.timeoutMs", BlockforestHTTPProvider::defaultTimeout)) {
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
                                                    const std::string& amount, const std::string& memo,
                                                    const std::vector<OutPoint>& avoidOutputs) {
    CardanoChainKeys keys = cardanoKeys(masterSeedHex);
    const bool legacy = isLegacyKey(masterSeedHex);
    auto own = cardano::parseAddress(keys.address);
    auto recipient = cardano::parseAddress(to);
    if (!own) throw ChainError("Invalid address");
    // The ledger refuses outputs to another network or to a reward address; say so before signing.
    if (!recipient || !recipient->mainnet || recipient->kind == cardano::AddressKind::reward)
        throw ChainException("Invalid recipient address");
    const BigInt lovelace = truncateDecimal(amount);
    // A lagging indexer still lists what a pending payment spends; spending it again would make
    // a conflicting transaction, so the selection never sees it.
    auto utxos = unspentOutputs(keys.address);
    const auto avoided = std::erase_if(utxos, [&](const cardano::Utxo& u) {
        return std::find(avoidOutputs.begin(), avoidOutputs.end(), OutPoint{toHex(u.txHash), static_cast<std::uint32_t>(u.index)}) !=
               avoidOutputs.end();
    });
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
    try {
        return cardano::buildTransaction(utxos, own->bytes, recipient->bytes, lovelace, memo, params, finish);
    } catch (const ChainException& e) {
        // Short only of what a pending payment holds: that payment is what the user waits for.
        if (avoided == 0 || e.message() != "Not enough balance for transaction + fee") throw;
        settings().debugLog("The outputs left once those of a pending payment are set aside do not cover the send");
        throw ChainError(kPendingSpend);
    }
}

std::string Cardano::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const std::string& memo) {
    return getFeeEstimate(privateKeyHex, to, amount, TransactionOptions{.memo = memo});
}

std::string Cardano::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    try {
        const BigInt fee = buildTransaction(privateKeyHex, to, amount, options.memo, options.avoidOutputs).fee;
        sendFeeBound({}).checkCeiling(fee);
        return toDecimalString(fee);
    } catch (const std::exception& e) {
        settings().debugLog(e.what());
        throw;
    }
}

std::string Cardano::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    const auto tx = buildTransaction(privateKeyHex, to, amount, options.memo, options.avoidOutputs);
    // Signed but not yet sent: a fee from hostile parameters goes no further.
    sendFeeBound(options).check(tx.fee);
    const std::string hash = toHex(tx.bodyHash);
    if (options.record) {
        PaymentRecord record{.hash = hash, .from = getKeysFromPrivateHex(privateKeyHex).address};
        for (const auto& [id, index] : tx.inputs) record.outputs.push_back({toHex(id), static_cast<std::uint32_t>(index)});
        *options.record = std::move(record);
    }
    Json answer;
    try {
        answer = provider.post("/tx/submit", std::string(tx.bytes.begin(), tx.bytes.end()),
                               {{"Content-Type", "application/cbor"}});
    } catch (const IndexerError& e) {
        const long status = e.statusCode();
        if (status >= 200 && status < 300) {
            settings().debugLog("The Cardano indexer took transaction " + hash + " but its answer was unreadable");
            return hash;
        }
        if (status >= 400 && status < 500 && status != 408) {
            settings().debugLog("The Cardano indexer refused transaction " + hash + " (status " + std::to_string(status) +
                                "): " + clippedForLog(e.what()));
            throw ChainError(refusalText(status, e.what()));
        }
        settings().debugLog("The answer to the submission of " + hash + " was lost (status " + std::to_string(status) +
                            "); looking it up");
        return awaitOnChain(hash);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::unreached) {
            settings().debugLog("The Cardano indexer could not be reached for transaction " + hash + ": " + e.what());
            throw ChainError(kUnreachedText);
        }
        // Time-out, dropped connection: the bytes may have been taken.
        settings().debugLog("The answer to the submission of " + hash + " was lost (" + e.what() + "); looking it up");
        return awaitOnChain(hash);
    }
    if (!answer.is_string() || lowered(answer.get<std::string>()) != hash) {
        settings().debugLog("The Cardano indexer took transaction " + hash + " but answered " +
                            (answer.is_string() ? "another hash (" + clippedForLog(answer.get<std::string>()) + ")"
                                                : std::string("no hash")));
    }
    return hash;
}

bool Cardano::onChain(const std::string& hash) const {
    try {
        const Json tx = provider.get("/txs/" + hash);
        if (!tx.is_object() || !tx.contains("hash") || !tx["hash"].is_string() || lowered(tx["hash"].get<std::string>()) != hash)
            throw ChainError("The Cardano indexer answered for another transaction");
        return true;
    } catch (const IndexerError& e) {
        if (std::string(e.what()) == kNotFound) return false;
        throw;
    }
}

std::string Cardano::awaitOnChain(const std::string& hash) const {
    const auto interval = durationSetting(settings(), "cardano.lookupIntervalMs", std::chrono::seconds(2));
    const auto limit = durationSetting(settings(), "cardano.lookupLimitMs", std::chrono::seconds(60));
    if (pollUntil(interval, limit, [&] { return onChain(hash); })) return hash;
    throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not on the chain within " + waitText(limit) +
                                    "; it may still be confirmed later.");
}

PaymentState Cardano::paymentState(const PaymentRecord& record) {
    const std::string hash = lowered(record.hash);
    if (!isTxHash(hash)) throw ChainError("Invalid transaction hash");
    if (onChain(hash)) return PaymentState::mined;
    // Gone only on proof: an output it spends consumed on the chain by another transaction.
    for (const OutPoint& spent : record.outputs) {
        const std::string id = lowered(spent.txid);
        if (!isTxHash(id)) throw ChainError("Invalid transaction hash");
        Json utxos;
        try {
            utxos = provider.get("/txs/" + id + "/utxos");
        } catch (const IndexerError& e) {
            if (std::string(e.what()) == kNotFound) continue;
            throw;
        }
        if (!utxos.is_object() || !utxos.contains("outputs") || !utxos["outputs"].is_array())
            throw ChainError("Invalid transaction outputs");
        for (const Json& output : utxos["outputs"]) {
            if (!output.is_object() || jsonToInt64(output.value("output_index", Json())) != std::int64_t(spent.index)) continue;
            const auto consumer = output.find("consumed_by_tx");
            if (consumer == output.end() || !consumer->is_string()) continue;
            const std::string by = lowered(consumer->get<std::string>());
            if (by == hash) return PaymentState::mined;
            if (isTxHash(by)) return PaymentState::gone;
        }
    }
    // The indexer shows only what is on the chain.
    return PaymentState::unseen;
}

FeeBound Cardano::sendFeeBound(const TransactionOptions& options) const {
    // A plain send costs about 0.2 ada.
    return feeBound("cardano.maxFee", 5'000'000, options);
}

void registerCardanoChains(ChainRegistry& registry) {
    registry.add("cardano", [](const ChainContext& c) { return std::make_unique<Cardano>(c); });
}

}  // namespace chainlib
