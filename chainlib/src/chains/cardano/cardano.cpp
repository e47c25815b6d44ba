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

#include "cardano_refusals.h"
#include "utils/answer_text.h"
#include "utils/held_outputs.h"
#include "utils/polling.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace chainlib {
namespace {

constexpr const char* kIndexerUrlKey = "cardano.indexerUrl";
constexpr const char* kGoneDepthKey = "cardano.goneDepth";
constexpr std::int64_t kDefaultGoneDepth = 15;
constexpr const char* kNotFound = "The requested component has not been found.";
constexpr const char* kPendingSpend =
    "A payment from this account is still waiting to be confirmed. Send again once it is confirmed.";
constexpr const char* kNotTakenText = "The network did not take the transaction; nothing was sent. Try again later.";
// A block height far beyond the chain's for centuries; anything else is a hostile answer.
constexpr std::int64_t kMaxBlockHeight = 1'000'000'000'000;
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

// The lovelace of an amount list ([{"unit", "quantity"}]); a list in another form is refused, never
// read as nothing.
BigInt lovelaceIn(const Json& amounts) {
    BigInt sum = 0;
    if (!amounts.is_array()) throw ChainError("Invalid amount list");
    for (const Json& a : amounts) {
        if (!a.is_object() || !a.contains("unit") || !a["unit"].is_string()) throw ChainError("Invalid amount list");
        if (a["unit"] == "lovelace") sum += quantityOf(a);
    }
    return sum;
}

BigInt jsonNumber(const Json& v) {
    if (auto n = jsonToAmount(v)) return *n;
    throw ChainError("Invalid protocol parameters");
}

bool isTxHash(const std::string& text) { return text.size() == 64 && isHex(text); }

// The ledger keeps the reference script byte price as a fraction; the indexer writes it as a
// number (15, or one with a fraction). Far above any price the chain has set is a hostile answer.
std::pair<BigInt, BigInt> referenceScriptPrice(const Json& value) {
    constexpr unsigned kDecimals = 12;
    BigInt denominator = 1;
    std::optional<BigInt> numerator = jsonToAmount(value);
    if (!numerator && value.is_number_float()) {
        const double v = value.get<double>();
        if (v >= 0 && v <= 1e6) {
            for (unsigned i = 0; i < kDecimals; ++i) denominator *= 10;
            numerator = toBaseUnits(value.dump(), kDecimals);
        }
    }
    if (!numerator || *numerator > BigInt(1'000'000) * denominator) throw ChainError("Invalid protocol parameters");
    return {*numerator, denominator};
}

std::optional<std::int64_t> blockHeight(const Json& value) {
    const auto height = jsonToInt64(value);
    if (!height || *height < 0 || *height > kMaxBlockHeight) return std::nullopt;
    return height;
}

// The transaction on the chain that consumed output `index`, as a "/txs/<id>/utxos" answer says.
std::optional<std::string> consumerOf(const Json& outputs, std::uint32_t index) {
    for (const Json& output : outputs) {
        if (!output.is_object() || jsonToInt64(output.value("output_index", Json())) != std::int64_t(index)) continue;
        const auto consumer = output.find("consumed_by_tx");
        if (consumer == output.end() || !consumer->is_string()) continue;
        const std::string by = lowered(consumer->get<std::string>());
        if (isTxHash(by)) return by;
    }
    return std::nullopt;
}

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
        throw IndexerError(response.status, "The Cardano indexer answered with status " + std::to_string(response.status));
    }
    return body;
}

Json BlockforestHTTPProvider::get(const std::string& path, const HttpQuery& query) const {
    if (url.empty()) throw ChainError("The Cardano indexer address is not set");
    return decode(client_.get(path, query, {{"Content-Type", "application/json"}}));
}

Json BlockforestHTTPProvider::post(const std::string& path, std::string body, const HttpHeaders& headers) const {
    return decode(postRaw(path, std::move(body), headers));
}

HttpResponse BlockforestHTTPProvider::postRaw(const std::string& path, std::string body, const HttpHeaders& headers) const {
    if (url.empty()) throw ChainError("The Cardano indexer address is not set");
    return client_.post(path, std::move(body), headers);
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
    Json details;
    try {
        details = provider.get("/addresses/" + urlEncodePathSegment(address) + "/total");
    } catch (const IndexerError& e) {
        if (std::string(e.what()) != kNotFound) throw;
        settings().debugLog(e.what());
        return "0";
    }
    const auto lovelaceOf = [&](const char* sum) {
        if (!details.is_object() || !details.contains(sum)) throw ChainError(std::string("no ") + sum);
        return lovelaceIn(details[sum]);
    };
    try {
        const BigInt balance = lovelaceOf("received_sum") - lovelaceOf("sent_sum");
        if (balance >= 0) return toDecimalString(balance) + ".0";
    } catch (const ChainError& e) {
        settings().debugLog(std::string("The Cardano indexer's address answer could not be read: ") + e.what());
    }
    throw ChainError("The Cardano indexer gave an invalid balance");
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
            // Each output in the form the indexer documents; fields it adds (datum, script,
            // block) are no matter, a form not known here is refused.
            if (!item.is_object() || !item.contains("tx_hash") || !item["tx_hash"].is_string() ||
                !item.contains("output_index") || !item.contains("amount") || !item["amount"].is_array())
                throw ChainError("Invalid unspent outputs");
            cardano::Utxo u;
            u.txHash = fromHex(item["tx_hash"].get<std::string>());
            if (u.txHash.size() != 32) throw ChainError("Invalid unspent outputs");
            const auto index = jsonToAmount(item["output_index"]);
            if (!index || *index > std::numeric_limits<std::uint32_t>::max()) throw ChainError("Invalid unspent outputs");
            u.index = index->convert_to<std::uint64_t>();
            if (const auto script = item.find("reference_script_hash"); script != item.end() && !script->is_null()) {
                if (!script->is_string() || script->get<std::string>().size() != 56 || !isHex(script->get<std::string>()))
                    throw ChainError("Invalid unspent outputs");
                u.referenceScriptHash = lowered(script->get<std::string>());
            }
            for (const Json& a : item["amount"]) {
                if (!a.is_object() || !a.contains("unit") || !a["unit"].is_string()) throw ChainError("Invalid unspent outputs");
                const std::string unit = a["unit"].get<std::string>();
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

void Cardano::readReferenceScripts(std::vector<cardano::Utxo>& utxos) {
    std::map<std::string, std::optional<std::uint64_t>> sizes;  // each script is asked for once
    const auto sizeOf = [&](const std::string& hash) {
        auto known = sizes.find(hash);
        if (known != sizes.end()) return known->second;
        const Json script = provider.get("/scripts/" + hash);
        if (!script.is_object() || script.value("script_hash", Json()) != hash || !script.contains("serialised_size"))
            throw ChainError("Invalid script answer");
        std::optional<std::uint64_t> size;  // none for a native script
        if (const Json& given = script["serialised_size"]; !given.is_null()) {
            const auto bytes = jsonToInt64(given);
            if (!bytes || *bytes < 0) throw ChainError("Invalid script answer");
            size = static_cast<std::uint64_t>(*bytes);
        }
        return sizes.emplace(hash, size).first->second;
    };
    std::vector<cardano::Utxo> spendable;
    for (cardano::Utxo& u : utxos) {
        if (!u.referenceScriptHash.empty()) {
            const auto size = sizeOf(u.referenceScriptHash);
            if (!size || *size > cardano::kMaxReferenceScriptsSize) {
                settings().debugLog("Output " + toHex(u.txHash) + "#" + std::to_string(u.index) + " carries reference script " +
                                    u.referenceScriptHash + " of a size the fee cannot cover; it is left unspent");
                continue;
            }
            u.referenceScriptSize = *size;
        }
        spendable.push_back(std::move(u));
    }
    utxos = std::move(spendable);
}

const cardano::FeeParameters& Cardano::feeParameters() {
    if (!protocolParameters) {
        const Json p = provider.get("/epochs/latest/parameters");
        cardano::FeeParameters f;
        f.minFeeA = jsonNumber(p.at("min_fee_a"));
        f.minFeeB = jsonNumber(p.at("min_fee_b"));
        if (p.contains("coins_per_utxo_size") && !p["coins_per_utxo_size"].is_null())
            f.coinsPerUtxoByte = jsonNumber(p["coins_per_utxo_size"]);
        if (p.contains("min_fee_ref_script_cost_per_byte") && !p["min_fee_ref_script_cost_per_byte"].is_null())
            std::tie(f.refScriptPriceNumerator, f.refScriptPriceDenominator) =
                referenceScriptPrice(p["min_fee_ref_script_cost_per_byte"]);
        protocolParameters = f;
    }
    return *protocolParameters;
}

BigInt Cardano::calculateTransactionFee(std::size_t size) {
    const auto& p = feeParameters();
    return p.minFeeA * size + p.minFeeB;
}

cardano::BuiltTransaction Cardano::buildTransaction(const std::string& masterSeedHex, const std::string& to,
                                                    const std::string& amount, const TransactionOptions& options) {
    CardanoChainKeys keys = cardanoKeys(masterSeedHex);
    const bool legacy = isLegacyKey(masterSeedHex);
    auto own = cardano::parseAddress(keys.address);
    auto recipient = cardano::parseAddress(to);
    if (!own) throw ChainError("Invalid address");
    // The ledger refuses outputs to another network or to a reward address; say so before signing.
    if (!recipient || !recipient->mainnet || recipient->kind == cardano::AddressKind::reward)
        throw ChainException("Invalid recipient address");
    // A fraction of a lovelace or zero is refused, never cut to another amount than asked.
    const BigInt lovelace = paymentAmount(amount);
    // A lagging indexer still lists what a pending payment spends; spending it again would make
    // a conflicting transaction, so the selection never sees it.
    auto utxos = unspentOutputs(keys.address);
    const auto pointOf = [](const cardano::Utxo& u) { return OutPoint{toHex(u.txHash), static_cast<std::uint32_t>(u.index)}; };
    const auto avoidedCount = std::erase_if(utxos, [&](const cardano::Utxo& u) { return avoided(options, pointOf(u)); });
    // The ledger charges for the reference scripts of the outputs a transaction spends.
    readReferenceScripts(utxos);
    // Of each held payment no node shows, an output still unspent goes first (one may serve
    // several), so that at most one of the two can ever be on the chain. One whose outputs are all
    // spent is settled, or about to be: the caller learns which from paymentState.
    std::size_t required = 0;
    for (std::size_t i = 0; i < options.spendOneOf.size(); ++i) {
        const auto spendsHeld = [&](const cardano::Utxo& u) { return listed(options.spendOneOf[i], pointOf(u)); };
        const auto chosenEnd = utxos.begin() + static_cast<std::ptrdiff_t>(required);
        if (std::any_of(utxos.begin(), chosenEnd, spendsHeld)) continue;
        const auto found = std::find_if(chosenEnd, utxos.end(), spendsHeld);
        if (found == utxos.end()) {
            settings().debugLog("No output of held payment " + std::to_string(i + 1) + " is unspent");
            throw SpendsNoHeldOutput(i);
        }
        std::rotate(chosenEnd, found, found + 1);
        ++required;
    }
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
        return cardano::buildTransaction(utxos, own->bytes, recipient->bytes, lovelace, options.memo, params, finish,
                                         required);
    } catch (const ChainException& e) {
        // Short only of what a pending payment holds: that payment is what the user waits for.
        if (avoidedCount == 0 || e.message() != "Not enough balance for transaction + fee") throw;
        settings().debugLog("The outputs left once those of a pending payment are set aside do not cover the send");
        throw ChainError(kPendingSpend);
    }
}

template <typename Step>
auto Cardano::inUserWords(Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const IndexerError& e) {
        // The indexer's own message ("Invalid project token.") is for the log only.
        settings().debugLog("The Cardano indexer answered with status " + std::to_string(e.statusCode()) + ": " +
                            clippedForLog(e.what()));
        throw ChainError(cardano::readFailureText(e.statusCode()));
    } catch (const HttpError& e) {
        settings().debugLog(std::string("The Cardano indexer could not be asked: ") + e.what());
        throw ChainError(cardano::readFailureText(e.response() ? e.response()->status : 0));
    } catch (const ChainException& e) {
        throw ChainError(e.message());
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        // A malformed answer (a missing key, a value of another type).
        settings().debugLog(std::string("The Cardano indexer's answer could not be read: ") + e.what());
        throw ChainError(cardano::readFailureText(0));
    }
}

std::string Cardano::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const std::string& memo) {
    return getFeeEstimate(privateKeyHex, to, amount, TransactionOptions{.memo = memo});
}

std::string Cardano::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    paymentAmount(amount);  // before anything is asked of the indexer
    return inUserWords([&] {
        const BigInt fee = buildTransaction(privateKeyHex, to, amount, options).fee;
        sendFeeBound({}).checkCeiling(fee);
        return toDecimalString(fee);
    });
}

std::string Cardano::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const TransactionOptions& options) {
    paymentAmount(amount);  // before anything is asked of the indexer
    // The tip as the payment is signed: the way forward from a hold counts its depth from here. A
    // tip that cannot be read leaves it unset (the caller then keeps the head it reads first, a
    // later one), and the payment goes on.
    std::optional<std::string> signedAt;
    try {
        signedAt = std::to_string(tipHeight());
    } catch (const std::exception& e) {
        settings().debugLog("The tip could not be read before signing: " + clippedForLog(e.what()));
    }
    const auto tx = inUserWords([&] { return buildTransaction(privateKeyHex, to, amount, options); });
    // Signed but not yet sent: a fee from hostile parameters goes no further.
    sendFeeBound(options).check(tx.fee);
    const std::string hash = toHex(tx.bodyHash);
    PaymentRecord record{.hash = hash,
                         .from = getKeysFromPrivateHex(privateKeyHex).address,
                         .signedAtHeight = signedAt,
                         .signedBytes = toHex(tx.bytes)};
    for (const auto& [id, index] : tx.inputs) record.outputs.push_back({toHex(id), static_cast<std::uint32_t>(index)});
    if (options.record) *options.record = record;
    // The caller stores the record here, before any byte leaves: a crash in the wait still holds it.
    if (options.onSigned) options.onSigned(record);

    HttpResponse response;
    try {
        response = submit(tx.bytes);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::unreached || e.kind() == HttpError::Kind::invalidRequest) {
            settings().debugLog("Transaction " + hash + " could not be handed to the Cardano indexer: " + e.what());
            throw ChainError(kUnreachedText);
        }
        // A time-out, a dropped connection: the bytes may have been taken.
        settings().debugLog("The answer to the submission of " + hash + " was lost (" + e.what() + "); looking it up");
        return awaitOnChain(record, kNotTakenText);
    }
    const std::string text = clippedForLog(response.body);
    if (response.status >= 200 && response.status < 300) {
        std::optional<Json> answer;
        try {
            answer = parseJsonExact(response.body);
        } catch (const std::exception&) {
        }
        if (answer && answer->is_string()) {
            if (lowered(answer->get<std::string>()) != hash)
                settings().debugLog("The Cardano indexer took transaction " + hash + " but answered another hash (" +
                                    clippedForLog(answer->get<std::string>()) + ")");
            return hash;
        }
        settings().debugLog("The Cardano indexer answered the submission of " + hash + " without its id (" + text +
                            "); looking it up");
        return awaitOnChain(record, kNotTakenText);
    }
    const std::string status = "status " + std::to_string(response.status) + ": " + text;
    switch (cardano::judgeSubmission(response.status, response.body)) {
        case cardano::Verdict::refused:
            settings().debugLog("The Cardano indexer refused transaction " + hash + " (" + status + ")");
            throw ChainError(cardano::refusalFor(response.status, response.body).userText);
        case cardano::Verdict::spent:
            // A node answers so for this very transaction when something posted it before: only
            // the chain's word on who took the inputs decides.
            settings().debugLog("The Cardano indexer refused transaction " + hash + " for its inputs (" + status +
                                "); looking it up");
            return awaitOnChain(record, cardano::refusalFor(response.status, response.body).userText, true);
        case cardano::Verdict::held:
            settings().debugLog("A node already holds transaction " + hash + " (" + status + "); looking it up");
            return awaitOnChain(record, kNotTakenText);
        case cardano::Verdict::uncertain: break;
    }
    // A 5xx, a gateway's answer, 408, 429: it may have been taken.
    settings().debugLog("The answer to the submission of " + hash + " was lost (" + status + "); looking it up");
    return awaitOnChain(record, kNotTakenText);
}

HttpResponse Cardano::submit(const Bytes& tx) const {
    return provider.postRaw("/tx/submit", std::string(tx.begin(), tx.end()), {{"Content-Type", "application/cbor"}});
}

std::optional<Json> Cardano::chainTransaction(const std::string& hash) const {
    try {
        Json tx = provider.get("/txs/" + hash);
        if (!tx.is_object() || !tx.contains("hash") || !tx["hash"].is_string() || lowered(tx["hash"].get<std::string>()) != hash)
            throw ChainError("The Cardano indexer answered for another transaction");
        return tx;
    } catch (const IndexerError& e) {
        if (std::string(e.what()) == kNotFound) return std::nullopt;
        throw;
    }
}

Json Cardano::transactionOutputs(const std::string& hash) const {
    Json answer;
    try {
        answer = provider.get("/txs/" + hash + "/utxos");
    } catch (const IndexerError& e) {
        if (std::string(e.what()) == kNotFound) return Json::array();
        throw;
    }
    if (!answer.is_object() || !answer.contains("outputs") || !answer["outputs"].is_array())
        throw ChainError("Invalid transaction outputs");
    return answer["outputs"];
}

std::optional<std::uint64_t> Cardano::headHeight() { return static_cast<std::uint64_t>(tipHeight()); }

std::int64_t Cardano::tipHeight() const {
    const Json block = provider.get("/blocks/latest");
    const auto height = block.is_object() ? blockHeight(block.value("height", Json())) : std::nullopt;
    if (!height) throw ChainError("The Cardano indexer gave an invalid block height");
    return *height;
}

std::uint64_t Cardano::goneDepth() const { return depthSetting(settings(), kGoneDepthKey, kDefaultGoneDepth); }

std::string Cardano::awaitOnChain(const PaymentRecord& record, const std::string& goneText, bool settleFirst) {
    const std::string& hash = record.hash;
    const auto interval = durationSetting(settings(), "cardano.lookupIntervalMs", std::chrono::seconds(2));
    const auto limit = durationSetting(settings(), "cardano.lookupLimitMs", std::chrono::seconds(60));
    // Mined: the payment is sent. Gone (an input consumed by another transaction deep in the
    // chain): nothing was sent. Anything else, and a look-up that fails, proves nothing.
    const auto settled = [&] {
        std::optional<PaymentState> state;
        try {
            state = paymentState(record);
        } catch (const std::exception& e) {
            settings().debugLog("The look-up of transaction " + hash + " failed: " + clippedForLog(e.what()));
        }
        if (state == PaymentState::gone) {
            settings().debugLog("An output transaction " + hash + " spends was consumed on the chain by another transaction");
            throw ChainError(goneText);
        }
        return state == PaymentState::mined;
    };
    if (settleFirst && settled()) return hash;
    if (pollUntil(interval, limit, [&] { return chainTransaction(hash).has_value(); })) return hash;
    // The end of the wait proves nothing: the payment stays pending under its id.
    if (settled()) return hash;
    throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not on the chain within " + waitText(limit) +
                                    "; it may still be confirmed later.");
}

Bytes Cardano::heldTransaction(const PaymentRecord& record) const {
    if (record.signedBytes.empty()) throw ChainError("The payment's signed transaction is missing");
    try {
        Bytes bytes = fromHex(record.signedBytes);
        const cbor::Item tx = cbor::decode(bytes);
        if (tx.kind == cbor::Item::Kind::array && !tx.items.empty() &&
            toHex(blake2b256(tx.items[0].encoded)) == lowered(record.hash))
            return bytes;
    } catch (const std::exception&) {
    }
    throw ChainError("The payment's signed transaction is not the one its hash names");
}

PaymentState Cardano::repost(const PaymentRecord& record) {
    const std::string hash = lowered(record.hash);
    if (!isTxHash(hash)) throw ChainError("Invalid transaction hash");
    const Bytes bytes = heldTransaction(record);
    HttpResponse response;
    try {
        response = submit(bytes);
    } catch (const HttpError& e) {
        settings().debugLog("The re-post of transaction " + hash + " got no answer: " + e.what());
        return PaymentState::pending;
    }
    settings().debugLog("The Cardano indexer answered the re-post of transaction " + hash + " with status " +
                        std::to_string(response.status) + ": " + clippedForLog(response.body));
    if (response.status >= 200 && response.status < 300) return PaymentState::pending;
    const cardano::Verdict verdict = cardano::judgeSubmission(response.status, response.body);
    if (verdict != cardano::Verdict::spent && verdict != cardano::Verdict::held) return PaymentState::pending;
    // Held already, or refused for its inputs (which the node says of its own transaction too,
    // waiting or on the chain): the chain decides.
    try {
        const PaymentState state = paymentState(record);
        return state == PaymentState::unseen ? PaymentState::pending : state;
    } catch (const std::exception& e) {
        settings().debugLog("The look-up after the re-post failed: " + clippedForLog(e.what()));
        return PaymentState::pending;
    }
}

PaymentState Cardano::paymentState(const PaymentRecord& record) {
    const std::string hash = lowered(record.hash);
    if (!isTxHash(hash)) throw ChainError("Invalid transaction hash");
    const auto depth = static_cast<std::int64_t>(goneDepth());
    // The outputs it spends, by funding transaction: one request for each.
    std::map<std::string, std::vector<std::uint32_t>> spends;
    for (const OutPoint& spent : record.outputs) {
        const std::string id = lowered(spent.txid);
        if (!isTxHash(id)) throw ChainError("Invalid transaction hash");
        spends[id].push_back(spent.index);
    }
    if (chainTransaction(hash)) return PaymentState::mined;
    std::optional<std::int64_t> tip;
    bool replaced = false;  // another transaction took an output, with no proof yet that it stays
    for (const auto& [id, indexes] : spends) {
        const Json outputs = transactionOutputs(id);
        for (const std::uint32_t index : indexes) {
            const auto by = consumerOf(outputs, index);
            if (!by) continue;
            // Consumed by its own id: it is on the chain, whatever the look-up by hash says yet.
            if (*by == hash) return PaymentState::mined;
            replaced = true;
            // Gone only once the other transaction is shown in a block at least `depth` deep,
            // counted from a tip that states its height: a look-up that trails, or a tip read from
            // a node behind that block, proves nothing.
            const auto other = chainTransaction(*by);
            const auto height = other ? blockHeight(other->value("block_height", Json())) : std::nullopt;
            if (!height) continue;
            if (!tip) tip = tipHeight();
            if (*tip - *height + 1 >= depth) return PaymentState::gone;
        }
    }
    // The indexer shows only what is on the chain: nothing of it, or something in its place.
    return replaced ? PaymentState::pending : PaymentState::unseen;
}

FeeBound Cardano::sendFeeBound(const TransactionOptions& options) const {
    // A plain send costs about 0.2 ada.
    return feeBound("cardano.maxFee", 5'000'000, options);
}

void registerCardanoChains(ChainRegistry& registry) {
    registry.add("cardano", [](const ChainContext& c) { return std::make_unique<Cardano>(c); });
}

}  // namespace chainlib
