#include <chainlib/chains/cosmos/maya.h>

#include "cosmos_tx.h"

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/chains/cosmos/kujira.h>
#include <chainlib/chains/cosmos/thor.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <limits>

namespace chainlib {

namespace {

// A whole, non-negative number of base units in canonical digits; anything else (a decimal
// point included) fails.
std::string wholeNumber(const std::string& text, const char* what) {
    BigInt value;
    try {
        value = parseInteger(text);
    } catch (const std::exception&) {
        throw ChainException(std::string("Invalid ") + what + ": not a whole number");
    }
    if (value < 0) throw ChainException(std::string("Invalid ") + what + ": negative");
    return toDecimalString(value);
}

std::uint64_t toUint64(const BigInt& value, const char* what) {
    if (value < 0 || value > std::numeric_limits<std::uint64_t>::max())
        throw ChainException(std::string("Invalid ") + what);
    return static_cast<std::uint64_t>(value);
}

// Account fields come as JSON texts holding whole numbers.
std::uint64_t accountField(const Json& account, const char* key) {
    const auto it = account.find(key);
    if (it == account.end() || !it->is_string())
        throw ChainException(std::string("Unexpected account answer from the node: no ") + key);
    try {
        return toUint64(parseInteger(it->get<std::string>()), key);
    } catch (const ChainException&) {
        throw;
    } catch (const std::exception&) {
        throw ChainException(std::string("Unexpected account answer from the node: bad ") + key);
    }
}

std::optional<Json> parseBody(const std::string& body) {
    try {
        return parseJsonExact(body);
    } catch (const std::exception&) {
        return std::nullopt;  // the parser's message quotes the body, so it is not passed on
    }
}

}  // namespace

Maya::Maya(ChainContext context, CosmosChains c)
    : BaseChain(std::move(context)),
      specs(CosmosChainSpecs::forChain(c, settings())),
      chain(c),
      nodeClient_(HttpClient::Options{
          .baseUrl = specs.nodeUrl, .timeout = requestTimeout(), .acceptAllStatus = true}) {
    apiParams = specs.apiParams;
}

Maya::~Maya() = default;

std::chrono::milliseconds Maya::requestTimeout() const {
    const std::string text = settings().value("cosmos.timeoutMs");
    try {
        const BigInt ms = text.empty() ? BigInt(0) : parseInteger(text);
        if (ms > 0 && ms <= 600000) return std::chrono::milliseconds(static_cast<long>(ms));
    } catch (const std::exception&) {
    }
    return std::chrono::milliseconds(30000);
}

const HttpClient& Maya::nodeClient() const {
    if (specs.nodeUrl.empty()) throw ChainException("The node address of this chain is not set");
    return nodeClient_;
}

Maya::OperationScope::OperationScope(Maya& chain) : chain_(chain) {
    if (chain_.operationDepth_++ == 0) chain_.feeMemo_ = {};
}

Maya::OperationScope::~OperationScope() {
    if (--chain_.operationDepth_ == 0) chain_.feeMemo_ = {};
}

// ---- keys and addresses ----

std::string Maya::getPrivateKeyFromMnemonic(const std::vector<std::string>& words) {
    PhraseKeys keys = PhraseKeys::fromWords(words);
    return getPrivateKeyFromPhraseKeys(keys);
}

std::string Maya::getPrivateKeyFromPhraseKeys(PhraseKeys& keys) {
    return toHex(keys.bip32Key(specs.derivationPath));
}

SecretBytes Maya::getPrivateKeyFromHex(const std::string& privateKeyHex) const {
    SecretBytes key;
    try {
        key = SecretBytes(fromHex(privateKeyHex));
    } catch (const std::exception&) {
        throw ChainError("Invalid private key");
    }
    if (key.size() != 32 || !secp256k1::isValidPrivateKey(key)) throw ChainError("Invalid private key");
    return key;
}

std::string Maya::addressOf(ByteView publicKey) const {
    const auto account = hash160(publicKey);
    return bech32Encode(specs.prefix, convertBits(account, 8, 5, true), Bech32Variant::bech32);
}

ChainKeys Maya::getKeysFromPrivateHex(const std::string& privateKeyHex) {
    const SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
    const Bytes publicKey = secp256k1::publicKey(key, true);
    return ChainKeys(addressOf(publicKey), toHex(key), toHex(publicKey));
}

namespace {
// Account bytes of a Bech32 address with exactly `prefix`: 20 bytes for keys, 32 for contracts.
std::optional<Bytes> decodeAccount(const std::string& address, const std::string& prefix) {
    try {
        const auto decoded = bech32Decode(address, 90);
        if (decoded.variant != Bech32Variant::bech32 || decoded.hrp != prefix) return std::nullopt;
        Bytes bytes = convertBits(decoded.data, 5, 8, false);
        if (bytes.size() != 20 && bytes.size() != 32) return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

bool Maya::validateAddress(const std::string& address) noexcept {
    try {
        return decodeAccount(address, specs.prefix).has_value();
    } catch (...) {
        return false;
    }
}

Bytes Maya::recipientAccount(const std::string& recipient) const {
    auto bytes = decodeAccount(recipient, specs.prefix);
    if (!bytes) throw ChainException("Invalid recipient address: expected a " + specs.prefix + " address");
    return *bytes;
}

// ---- balance and history ----

std::string Maya::getBalance(const std::string& address) {
    const HttpResponse response = nodeClient().get("/bank/v1beta1/balances/" + urlEncodePathSegment(address));
    // An answer that cannot be read is an error: an outage or an attack must not look empty.
    const auto answer = parseBody(response.body);
    if (response.status != 200 || !answer || !answer->is_object())
        throw ChainException("The node gave no readable balance (HTTP status " + std::to_string(response.status) + ")");
    const auto list = answer->find("balances");
    if (list == answer->end() || !list->is_array()) throw ChainException("The node gave no readable balance");
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        const auto denom = entry.find("denom");
        if (denom == entry.end() || !denom->is_string() || *denom != specs.denom) continue;
        const auto amount = entry.find("amount");
        const auto value = amount == entry.end() ? std::nullopt : jsonToAmount(*amount);
        if (!value) throw ChainException("The node gave an invalid balance");
        return toDecimalString(*value);
    }
    return "0.0";  // a readable list without the denomination: nothing held
}

std::vector<TxDetails> Maya::getTransactions(const std::string& address, bool excludeZeroAmount) {
    OperationScope scope(*this);
    return BaseChain::getTransactions(address, excludeZeroAmount);
}

TxDetails Maya::readHistoryItem(const Json& item) {
    Json fields = item;
    if (fields.is_object()) fields.erase("events");
    TxDetails entry = TxDetails::fromApiJson(fields);
    entry.fee.reset();
    return entry;
}

std::optional<TxDetails> Maya::parseApiToTxDetails(const Json& item) {
    TxDetails entry = readHistoryItem(item);
    entry.fee = parseInteger(getNativeTransactionFee());
    return entry;
}

// ---- fees ----

std::string Maya::fetchNativeTransactionFee() const {
    if (specs.constantsUrl.empty())
        throw ChainException("The network constants address of this chain is not set");
    const HttpClient client(HttpClient::Options{
        .baseUrl = specs.constantsUrl, .timeout = requestTimeout(), .acceptAllStatus = true});
    HttpResponse response;
    try {
        response = client.get("");
    } catch (const std::exception& e) {
        throw ChainException(e.what());
    }
    const auto answer = parseBody(response.body);
    try {
        const auto fee = jsonToAmount(answer.value().at("int_64_values").at("NativeTransactionFee"));
        if (!fee) throw std::invalid_argument("not a fee");
        return toDecimalString(*fee);
    } catch (const std::exception&) {
        throw ChainException("The network constants carry no native transaction fee");
    }
}

std::string Maya::getNativeTransactionFee() {
    if (operationDepth_ == 0) return fetchNativeTransactionFee();
    if (!feeMemo_.done) {
        try {
            feeMemo_.value = fetchNativeTransactionFee();
        } catch (...) {
            feeMemo_.error = std::current_exception();
        }
        feeMemo_.done = true;
    }
    if (feeMemo_.error) std::rethrow_exception(feeMemo_.error);
    return feeMemo_.value;
}

std::string Maya::getFeeEstimate(const std::string&, const std::string&, const std::string&,
                                 const std::string&) {
    OperationScope scope(*this);
    const std::string fee = getNativeTransactionFee();
    sendFeeBound({}).checkCeiling(parseInteger(fee));
    return fee;
}

FeeBound Maya::sendFeeBound(const std::optional<std::string>& shownFee) const {
    // Defaults far above each network's fee: 5 CACAO, 1 RUNE, 1 KUJI or USK.
    const bool kujira = specs.prefix == "kujira";
    const std::string name = kujira ? "kujira" : specs.prefix == "thor" ? "thor" : "maya";
    const BigInt fallback = kujira ? BigInt(1'000'000) : name == "thor" ? BigInt(100'000'000) : BigInt(50'000'000'000);
    return feeBound("cosmos." + name + "MaxFee", fallback, TransactionOptions{.shownFee = shownFee});
}

BigInt Maya::toUnitFromToken(const std::string& decimalText) const {
    return toBaseUnits(decimalText, specs.decimals);
}

std::string Maya::defaultFee(const std::string& privateKeyHex, const std::string& recipient,
                             const std::string& amount, const std::string& memo) {
    try {
        return getNativeTransactionFee();
    } catch (const FeeProbeAccepted&) {
        throw;
    } catch (const FeeRefused&) {
        throw;
    } catch (const InvalidNodeFee&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        return getFeeEstimate(privateKeyHex, recipient, amount, memo);
    } catch (const FeeProbeAccepted&) {
        throw;
    } catch (const FeeRefused&) {
        throw;
    } catch (const InvalidNodeFee&) {
        throw;
    } catch (const std::exception&) {
    }
    return toDecimalString(toUnitFromToken("0.003"));
}

// ---- messages and signing ----

cosmos::Message Maya::createMessage(ByteView publicKey, const std::string& recipient,
                                    const std::string& amount) {
    const auto own = hash160(publicKey);
    const Bytes to = recipientAccount(recipient);
    return cosmos::thorMsgSend(own, to, {specs.denom, amount});
}

cosmos::Message Maya::createMessageDeposit(ByteView publicKey, const std::string& memo,
                                           const std::string& amount) {
    const bool thor = specs.denom == "rune";
    cosmos::DepositAsset asset;
    asset.chain = thor ? "THOR" : "MAYA";
    asset.symbol = asset.ticker = thor ? "RUNE" : "CACAO";
    // The signer is the key's account; its prefix ("thor" or "maya") does not change the bytes.
    const auto signer = hash160(publicKey);
    return cosmos::msgDeposit(asset, amount, memo, signer);
}

Json Maya::fetchAccount(const std::string& address) const {
    const HttpResponse response = nodeClient().get("/auth/v1beta1/accounts/" + urlEncodePathSegment(address));
    const auto answer = parseBody(response.body);
    if (!answer || !answer->is_object()) throw ChainException("Unexpected account answer from the node");
    const auto account = answer->find("account");
    if (account == answer->end() || !account->is_object())
        throw ChainException("The node does not know this account yet");
    return *account;
}

cosmos::SignedTx Maya::buildTransactionParameters(const std::string& privateKeyHex,
                                                  const std::string& recipient,
                                                  const std::string& amountText,
                                                  TransactionTypes type,
                                                  const CosmosBuildOptions& options) {
    OperationScope scope(*this);
    const SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
    const Bytes publicKey = secp256k1::publicKey(key, true);
    const std::string own = addressOf(publicKey);
    const std::string amount = wholeNumber(amountText, "amount");
    const Json account = fetchAccount(own);

    const bool deposit = type == TransactionTypes::deposit;
    const cosmos::Message message = deposit ? createMessageDeposit(publicKey, options.memo, amount)
                                            : createMessage(publicKey, recipient, amount);

    const std::string fee = wholeNumber(
        options.fee ? *options.fee : defaultFee(privateKeyHex, recipient, amountText, options.memo),
        "fee");
    sendFeeBound(options.shownFee).check(parseInteger(fee));
    const std::uint64_t sequence = accountField(account, "sequence");
    const std::uint64_t gasLimit = toUint64(
        specs.gasLimit ? parseInteger(*specs.gasLimit) : toUnitFromToken("0.5"), "gas limit");

    Bytes authInfo = cosmos::encodeAuthInfo(publicKey, sequence, {specs.effectiveFeeDenom(), fee},
                                            gasLimit);
    // A deposit's memo travels inside its message.
    Bytes body = cosmos::encodeTxBody({message}, deposit ? std::string() : options.memo);
    const std::uint64_t accountNumber = accountField(account, "account_number");
    return cosmos::signTx(std::move(body), std::move(authInfo),
                          options.chainId ? *options.chainId : specs.chainId, accountNumber, key);
}

Json Maya::broadcastTx(ByteView txBytes) {
    try {
        if (specs.nodeUrl.empty()) throw ChainException("The node address of this chain is not set");
        const HttpClient client(HttpClient::Options{
            .baseUrl = specs.nodeUrl, .timeout = requestTimeout(), .acceptAllStatus = true});
        // Key order as the node's examples give it.
        std::string body = "{\"tx_bytes\":\"" + base64Encode(txBytes) +
                           "\",\"mode\":\"BROADCAST_MODE_SYNC\"}";
        const HttpResponse response = client.post("/tx/v1beta1/txs", std::move(body),
                                                  {{"Content-Type", "application/json"}});
        if (response.status != 200 && response.status != 202)
            throw ChainError("Failed to broadcast transaction");
        auto answer = parseBody(response.body);
        if (!answer) throw ChainError("Unexpected answer from the node");
        return *answer;
    } catch (const std::exception& e) {
        throw ChainError(e.what());
    }
}

namespace {
const Json& txResponse(const Json& answer) {
    const auto it = answer.is_object() ? answer.find("tx_response") : answer.end();
    if (it == answer.end() || !it->is_object()) throw ChainException("Unexpected answer from the node");
    return *it;
}

// "code" 0 (or absent, as proto3 JSON may leave it out) means the node accepted the transaction.
bool accepted(const Json& response) {
    const auto code = response.find("code");
    if (code == response.end() || code->is_null()) return true;
    return jsonIsInteger(*code) && *jsonToBigInt(*code) == 0;
}

std::string textMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

std::string Maya::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                 const std::string& amount, const TransactionOptions& options) {
    OperationScope scope(*this);
    const cosmos::SignedTx tx = buildTransactionParameters(privateKeyHex, to, amount, options.type,
                                                           {.memo = options.memo, .shownFee = options.shownFee});
    const Json answer = broadcastTx(tx.serialize());
    const Json& response = txResponse(answer);
    if (accepted(response)) {
        const std::string hash = textMember(response, "txhash");
        if (hash.empty()) throw ChainException("Unexpected answer from the node");
        return hash;
    }
    throw ChainException(textMember(response, "raw_log"));
}

// ---- Thor ----

std::optional<std::string> Thor::statusChainId() const {
    const std::string rpc = settings().value("cosmos.thorRpcUrl");
    if (rpc.empty()) throw ChainException("The THORChain RPC address is not set");
    const HttpClient client(HttpClient::Options{
        .baseUrl = rpc, .timeout = requestTimeout(), .acceptAllStatus = true});
    const HttpResponse response = client.get("/status");
    if (response.status != 200) return std::nullopt;
    const auto answer = parseBody(response.body);
    try {
        const Json& info = answer.value().at("result").at("node_info");
        const auto network = info.find("network");
        if (network == info.end() || network->is_null()) return std::nullopt;
        return network->get<std::string>();
    } catch (const std::exception&) {
        throw ChainException("Unexpected status answer from the THORChain RPC");
    }
}

cosmos::SignedTx Thor::buildTransactionParameters(const std::string& privateKeyHex,
                                                  const std::string& recipient,
                                                  const std::string& amount, TransactionTypes type,
                                                  const CosmosBuildOptions& options) {
    OperationScope scope(*this);
    CosmosBuildOptions own;
    own.chainId = statusChainId();
    own.memo = options.memo;
    own.shownFee = options.shownFee;
    return Maya::buildTransactionParameters(privateKeyHex, recipient, amount, type, own);
}

// ---- Kujira and USK ----

std::optional<TxDetails> Kujira::parseApiToTxDetails(const Json& item) {
    return readHistoryItem(item);
}

std::string Kujira::getNativeTransactionFee() {
    throw ChainException("This chain has no native transaction fee");
}

std::string Kujira::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                   const std::string& amount, const std::string&) {
    OperationScope scope(*this);
    const cosmos::SignedTx probe = buildTransactionParameters(
        privateKeyHex, to, amount, TransactionTypes::regular,
        {.chainId = probeChainId(), .fee = "0", .memo = ""});
    const Json answer = broadcastTx(probe.serialize());
    const Json& response = txResponse(answer);
    if (accepted(response)) throw FeeProbeAccepted();

    // The demanded fee sits between the first and second mention of the denomination, after
    // the last comma: "... required: 12ibc/X,3456ukuji: insufficient fee" gives "3456".
    const std::string log = textMember(response, "raw_log");
    const std::string& denom = specs.denom;
    const auto first = log.find(denom);
    const auto second = first == std::string::npos ? first : log.find(denom, first + denom.size());
    if (second == std::string::npos) throw ChainException("The node named no fee");
    const std::string piece = log.substr(first + denom.size(), second - first - denom.size());
    const auto comma = piece.rfind(',');
    const std::string text = comma == std::string::npos ? piece : piece.substr(comma + 1);
    std::string fee;
    try {
        fee = wholeNumber(text, "fee");
    } catch (const ChainException&) {
        throw InvalidNodeFee();
    }
    sendFeeBound({}).checkCeiling(parseInteger(fee));
    return fee;
}

cosmos::Message Kujira::createMessage(ByteView publicKey, const std::string& recipient,
                                      const std::string& amount) {
    recipientAccount(recipient);
    return cosmos::bankMsgSend(addressOf(publicKey), recipient, {specs.denom, amount});
}

// ---- factory ----

void registerCosmosChains(ChainRegistry& registry) {
    registry.add("maya", [](const ChainContext& c) { return std::make_unique<Maya>(c, CosmosChains::cacao); });
    registry.add("maya_token",
                 [](const ChainContext& c) { return std::make_unique<MayaToken>(c, CosmosChains::maya); });
    registry.add("thor", [](const ChainContext& c) { return std::make_unique<Thor>(c, CosmosChains::rune); });
    registry.add("kujira",
                 [](const ChainContext& c) { return std::make_unique<Kujira>(c, CosmosChains::kuji); });
    registry.add("usk", [](const ChainContext& c) { return std::make_unique<USK>(c, CosmosChains::usk); });
}

}  // namespace chainlib
