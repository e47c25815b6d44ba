#include <chainlib/chains/cosmos/maya.h>

#include "cosmos_answers.h"
#include "cosmos_refusals.h"
#include "cosmos_tx.h"
#include "utils/answer_text.h"
#include "utils/polling.h"

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/chains/cosmos/kujira.h>
#include <chainlib/chains/cosmos/thor.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <thread>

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

}  // namespace

using cosmos::accepted;
using cosmos::parseBody;
using cosmos::sameHash;
using cosmos::textMember;

Maya::Maya(ChainContext context, CosmosChains c)
    : BaseChain(std::move(context)),
      specs(CosmosChainSpecs::forChain(c, settings())),
      chain(c),
      nodeClient_(HttpClient::Options{
          .baseUrl = specs.nodeUrl, .timeout = requestTimeout(), .acceptAllStatus = true}),
      rpcClient_(HttpClient::Options{.baseUrl = specs.rpcUrl, .timeout = requestTimeout(), .acceptAllStatus = true}) {
    apiParams = specs.apiParams;
}

Maya::~Maya() = default;

const HttpClient& Maya::nodeClient() const {
    if (specs.nodeUrl.empty()) throw ChainException("The node address of this chain is not set");
    return nodeClient_;
}

const HttpClient* Maya::rpcClient() const { return specs.rpcUrl.empty() ? nullptr : &rpcClient_; }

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
    return cosmos::readBalance(nodeClient(), address, specs.denom);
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
        settings().debugLog(std::string("The network constants could not be read: ") + e.what());
        throw ChainException("The network constants could not be read");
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

std::string Maya::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                 const std::string& amount, const std::string& memo) {
    // The native fee does not depend on the amount, and a swap's quote asks it without one; an
    // amount given is checked as a payment's, before anything is asked of a node.
    if (!amount.empty()) paymentAmount(amount);
    return inUserWords([&] { return estimateFee(privateKeyHex, to, amount, memo); });
}

std::string Maya::estimateFee(const std::string&, const std::string&, const std::string&, const std::string&) {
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
        return estimateFee(privateKeyHex, recipient, amount, memo);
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
    return cosmos::readAccount(nodeClient(), address).account;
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
    // Before anything is asked of the node: a fraction of a base unit or zero is refused, never
    // signed as another amount than asked.
    const std::string amount = toDecimalString(paymentAmount(amountText));
    const Json account = fetchAccount(own);

    const bool deposit = type == TransactionTypes::deposit;
    const cosmos::Message message = deposit ? createMessageDeposit(publicKey, options.memo, amount)
                                            : createMessage(publicKey, recipient, amount);

    const std::string fee = wholeNumber(
        options.fee ? *options.fee : defaultFee(privateKeyHex, recipient, amountText, options.memo),
        "fee");
    sendFeeBound(options.shownFee).check(parseInteger(fee));
    const std::uint64_t sequence = cosmos::accountNumberField(account, "sequence");
    const std::uint64_t gasLimit = toUint64(
        specs.gasLimit ? parseInteger(*specs.gasLimit) : toUnitFromToken("0.5"), "gas limit");

    Bytes authInfo = cosmos::encodeAuthInfo(publicKey, sequence, {specs.effectiveFeeDenom(), fee},
                                            gasLimit);
    // A deposit's memo travels inside its message.
    Bytes body = cosmos::encodeTxBody({message}, deposit ? std::string() : options.memo);
    const std::uint64_t accountNumber = cosmos::accountNumberField(account, "account_number");
    return cosmos::signTx(std::move(body), std::move(authInfo),
                          options.chainId ? *options.chainId : specs.chainId, accountNumber, key);
}

HttpResponse Maya::postTx(ByteView txBytes) const {
    // Key order as the node's examples give it.
    std::string body = "{\"tx_bytes\":\"" + base64Encode(txBytes) + "\",\"mode\":\"BROADCAST_MODE_SYNC\"}";
    return nodeClient().post("/tx/v1beta1/txs", std::move(body), {{"Content-Type", "application/json"}});
}

Json Maya::broadcastTx(ByteView txBytes) {
    try {
        const HttpResponse response = postTx(txBytes);
        if (response.status != 200 && response.status != 202)
            throw ChainError("Failed to broadcast transaction");
        auto answer = parseBody(response.body);
        if (!answer) throw ChainError("Unexpected answer from the node");
        return *answer;
    } catch (const HttpError& e) {
        settings().debugLog(std::string("The broadcast failed: ") + e.what());
        throw ChainError("Failed to broadcast transaction");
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

}  // namespace

std::chrono::milliseconds Maya::msSetting(const std::string& key, std::chrono::milliseconds fallback,
                                          std::chrono::milliseconds most) const {
    const std::string text = settings().value(key);
    try {
        const BigInt ms = text.empty() ? BigInt(0) : parseInteger(text);
        if (ms > 0 && ms <= most.count()) return std::chrono::milliseconds(static_cast<long>(ms));
    } catch (const std::exception&) {
    }
    return fallback;
}

std::chrono::milliseconds Maya::requestTimeout() const {
    return msSetting("cosmos.timeoutMs", std::chrono::milliseconds(30000), std::chrono::milliseconds(600000));
}

template <typename Step>
auto Maya::inUserWords(Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const HttpError& e) {
        settings().debugLog(std::string("The node could not be reached: ") + e.what());
        throw ChainError(kUnreachedText);
    } catch (const ChainException& e) {
        throw ChainError(e.message());
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The node's answer could not be read: ") + e.what());
        throw ChainError("The node's answer could not be read. Try again later.");
    }
}

std::string Maya::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                 const std::string& amount, const TransactionOptions& options) {
    paymentAmount(amount);  // before anything is asked of the node
    OperationScope scope(*this);
    // Read before signing: the payment can only be in a later block. A node that does not give it
    // still takes the payment; the record is then stamped with the first head read after it.
    std::optional<std::uint64_t> head;
    try {
        head = cosmos::latestHeight(nodeClient());
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The latest height could not be read before signing: ") + e.what());
    }
    const cosmos::SignedTx tx = inUserWords([&] {
        return buildTransactionParameters(privateKeyHex, to, amount, options.type,
                                          {.memo = options.memo, .shownFee = options.shownFee});
    });
    const Bytes bytes = tx.serialize();
    // Named by what was signed, never by the node's answer.
    PaymentRecord sent{.hash = tx.hash(),
                       .from = addressOf(secp256k1::publicKey(getPrivateKeyFromHex(privateKeyHex), true)),
                       .sequence = std::to_string(cosmos::signerSequence(tx.authInfoBytes)),
                       .signedBytes = toHex(bytes)};
    if (head) sent.signedAtHeight = std::to_string(*head);
    const std::string& hash = sent.hash;
    if (options.record) *options.record = sent;
    // The caller stores the record here, before any byte leaves: a crash in the wait still holds it.
    if (options.onSigned) options.onSigned(sent);

    HttpResponse response;
    try {
        response = postTx(bytes);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::unreached || e.kind() == HttpError::Kind::invalidRequest) {
            settings().debugLog("Transaction " + hash + " could not be handed to the node: " + e.what());
            throw ChainError(kUnreachedText);
        }
        // Time-out or dropped connection: the node may have taken it.
        settings().debugLog("The answer to the broadcast of " + hash + " was lost (" + e.what() + ")");
        return awaitCommit(sent);
    }
    const cosmos::BroadcastVerdict verdict = cosmos::judgeBroadcast(response);
    const std::string status = " (HTTP status " + std::to_string(response.status) + "): ";
    switch (verdict.kind) {
        case cosmos::BroadcastVerdict::accepted:
            if (!sameHash(verdict.answeredHash, hash))
                settings().debugLog("The node answered another hash for the broadcast of " + hash);
            return hash;
        case cosmos::BroadcastVerdict::refused:
            // The node's own check, or the REST gateway, refused it: it never entered a pool.
            settings().debugLog("The node refused transaction " + hash + status + verdict.log);
            throw ChainError(verdict.refusal->userText);
        case cosmos::BroadcastVerdict::held:
            settings().debugLog("The node already holds transaction " + hash + status + verdict.log);
            break;
        case cosmos::BroadcastVerdict::spent:
            // Its own bytes posted twice (a gateway's retry) are answered so too: the look-up decides.
            settings().debugLog("The node called the sequence of transaction " + hash + " used" + status + verdict.log);
            break;
        case cosmos::BroadcastVerdict::uncertain:
            // A 5xx, 408, 429, a success without the node's check result: it may have been taken.
            settings().debugLog("The broadcast of " + hash + " was answered without a verdict" + status +
                                verdict.log);
            break;
    }
    return awaitCommit(sent);
}

std::optional<std::uint64_t> Maya::headHeight() {
    const auto height = cosmos::latestHeight(nodeClient());
    if (!height) throw ChainException("The node gave no latest block height");
    return height;
}

std::uint64_t Maya::goneDepth() const {
    const std::string text = settings().value("cosmos.goneDepth");
    try {
        const BigInt depth = text.empty() ? BigInt(-1) : parseInteger(text);
        if (depth >= 0 && depth <= 1'000'000) return static_cast<std::uint64_t>(depth);
    } catch (const std::exception&) {
    }
    if (!text.empty()) settings().debugLog("The setting cosmos.goneDepth is no whole number of blocks; 50 is used");
    return 50;
}

std::string Maya::awaitCommit(const PaymentRecord& sent) {
    using std::chrono::milliseconds;
    const std::string& hash = sent.hash;
    const auto interval = msSetting("cosmos.confirmPollIntervalMs", milliseconds(1000), milliseconds(60000));
    const auto limit = msSetting("cosmos.confirmPollLimitMs", milliseconds(60000), milliseconds(3600000));
    const auto failedOnNetwork = [&] {
        throw ChainError("The transaction failed on the network; its fee was paid. Transaction hash: " + hash);
    };
    const auto settled = [&](const Json& committed) {
        if (cosmos::committedState(committed) == PaymentState::mined) return hash;
        settings().debugLog("Transaction " + hash + " failed on the network: " + textMember(committed, "raw_log"));
        failedOnNetwork();
        return hash;
    };
    const long long polls = pollCount(interval, limit);
    for (long long poll = 1;; ++poll) {
        std::optional<Json> committed;
        try {
            committed = cosmos::lookUpTx(nodeClient(), hash).committed;
        } catch (const std::exception& e) {
            // A failed query counts as an answer without the transaction.
            settings().debugLog(std::string("The transaction look-up failed: ") + e.what());
        }
        if (committed) return settled(*committed);
        if (poll >= polls) break;
        std::this_thread::sleep_for(interval);
    }
    // Not found by its hash is no proof of anything (a node behind a balancer, or whose index
    // trails its state, may lack it; no simulation on one node says otherwise): the proof of
    // paymentState decides, and the end of the wait does not.
    cosmos::Settlement settlement;
    try {
        settlement = cosmos::settle(nodeClient(), rpcClient(), sent, goneDepth(), settings());
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The look-up of transaction " + hash + " failed: ") + e.what());
    }
    if (settlement.committed) return settled(*settlement.committed);
    // Found in its block, its results read.
    if (settlement.state == PaymentState::mined) return hash;
    if (settlement.state == PaymentState::failed) failedOnNetwork();
    if (settlement.state == PaymentState::gone) {
        settings().debugLog("Another transaction took the sequence of transaction " + hash);
        throw ChainError("The network did not take the transaction; nothing was sent. Try again later.");
    }
    throw NotYetConfirmed(hash, "Transaction " + hash + " was sent but not confirmed within " + waitText(limit) +
                                    "; it may still be confirmed later.");
}

Bytes Maya::heldTransaction(const PaymentRecord& record) const {
    if (record.signedBytes.empty()) throw ChainError("The payment's signed transaction is missing");
    try {
        Bytes bytes = fromHex(record.signedBytes);
        if (sameHash(toHex(sha256(bytes)), record.hash)) return bytes;
    } catch (const std::exception&) {
    }
    throw ChainError("The payment's signed transaction is not the one its hash names");
}

PaymentState Maya::repost(const PaymentRecord& record) {
    const Bytes bytes = heldTransaction(record);
    const std::string& hash = record.hash;
    HttpResponse response;
    try {
        response = postTx(bytes);
    } catch (const HttpError& e) {
        settings().debugLog("The re-post of transaction " + hash + " got no answer: " + e.what());
        return PaymentState::pending;
    }
    const cosmos::BroadcastVerdict verdict = cosmos::judgeBroadcast(response);
    settings().debugLog("The node answered the re-post of transaction " + hash + " with HTTP status " +
                        std::to_string(response.status) + ": " + verdict.log);
    if (verdict.kind != cosmos::BroadcastVerdict::refused && verdict.kind != cosmos::BroadcastVerdict::spent)
        return PaymentState::pending;
    // Refused (its sequence used, as a rule): only the proof of paymentState settles it.
    try {
        const PaymentState state = paymentState(record);
        return state == PaymentState::unseen ? PaymentState::pending : state;
    } catch (const std::exception& e) {
        settings().debugLog(std::string("The look-up after the re-post failed: ") + e.what());
        return PaymentState::pending;
    }
}

PaymentState Maya::paymentState(const PaymentRecord& record) {
    return cosmos::settle(nodeClient(), rpcClient(), record, goneDepth(), settings()).state;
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
    paymentAmount(amount);  // before the RPC is asked for the chain id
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

std::string Kujira::estimateFee(const std::string& privateKeyHex, const std::string& to,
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
