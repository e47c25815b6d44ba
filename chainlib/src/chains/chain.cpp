#include <chainlib/bip39.h>
#include <chainlib/chain.h>
#include <chainlib/encoding.h>

#include <iostream>
#include <limits>
#include <stdexcept>

namespace chainlib {

std::string ChainSettings::value(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

void ChainSettings::debugLog(const std::string& line) const {
    if (log) log(line);
    else std::cerr << line << std::endl;
}

ChainKeys::ChainKeys(std::string a, std::string priv, std::string pub)
    : address(std::move(a)), privateKey(std::move(priv)), publicKey(std::move(pub)) {}
ChainKeys::~ChainKeys() { secureWipe(privateKey); }

CardanoChainKeys::CardanoChainKeys(std::string a, std::string priv, std::string pub, Bytes code)
    : ChainKeys(std::move(a), std::move(priv), std::move(pub)), chainCode(std::move(code)) {}
CardanoChainKeys::~CardanoChainKeys() { secureWipe(chainCode); }

std::string toString(TransactionTypes type) {
    switch (type) {
        case TransactionTypes::regular: return "TransactionTypes.regular";
        case TransactionTypes::deposit: return "TransactionTypes.deposit";
        case TransactionTypes::depositWithExpiry: return "TransactionTypes.depositWithExpiry";
        case TransactionTypes::approval: return "TransactionTypes.approval";
        case TransactionTypes::exactInputSingle: return "TransactionTypes.exactInputSingle";
        case TransactionTypes::quoteExactInputSingle: return "TransactionTypes.quoteExactInputSingle";
    }
    return "TransactionTypes.regular";
}

std::optional<BigInt> apiEventsToTxFee(const Json& events) {
    if (events.is_null() || !events.is_array()) return std::nullopt;
    for (const auto& e : events) {
        if (e.is_object() && e.contains("type") && e["type"] == "fee") {
            const auto& amount = e.contains("amount") ? e["amount"] : Json();
            if (amount.is_null()) return std::nullopt;
            auto v = jsonToBigInt(amount);
            if (!v) throw ChainError("Invalid fee event amount");
            return v;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<std::string> optionalText(const Json& item, const char* key) {
    auto it = item.find(key);
    if (it == item.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw ChainError(std::string("Invalid history item: \"") + key + "\" is not a text");
    return it->get<std::string>();
}

constexpr std::int64_t kLatestDateMs = 7258118400000;  // 2200-01-01

std::optional<BigInt> optionalInteger(const Json& item, const char* key) {
    auto it = item.find(key);
    if (it == item.end() || it->is_null()) return std::nullopt;
    auto v = jsonToBigInt(*it);
    if (!v) throw ChainError(std::string("Invalid history item: \"") + key + "\" is not an integer");
    return v;
}

}  // namespace

TxDetails TxDetails::fromApiJson(const Json& item) {
    if (!item.is_object()) throw ChainError("Invalid history item: not an object");
    TxDetails tx;
    tx.hash = optionalText(item, "hash");
    tx.amount = optionalInteger(item, "amount");
    auto events = item.find("events");
    if (events != item.end() && !events->is_null()) {
        if (!events->is_array()) throw ChainError("Invalid history item: \"events\" is not a list");
        tx.fee = apiEventsToTxFee(*events);
    }
    tx.toAddress = optionalText(item, "to_address");
    tx.fromAddress = optionalText(item, "from_address");
    if (auto ms = optionalInteger(item, "date")) tx.date = dateFromMs(*ms);
    return tx;
}

namespace {

BigInt settingAmount(const ChainSettings& settings, const std::string& key, const BigInt& fallback) {
    const std::string text = settings.value(key);
    if (text.empty()) return fallback;
    const auto value = jsonToAmount(Json(text));
    if (!value) throw ChainError("Invalid setting " + key);
    return *value;
}

}  // namespace

void FeeBound::checkCeiling(const BigInt& fee) const {
    if (fee < 0) throw FeeRefused("The network asks a negative fee; nothing was sent");
    if (fee > ceiling)
        throw FeeRefused("The network asks a fee of " + toDecimalString(fee) + ", above this chain's limit of " +
                         toDecimalString(ceiling) + "; nothing was sent");
}

void FeeBound::check(const BigInt& fee) const {
    checkCeiling(fee);
    checkShown(fee);
}

void FeeBound::checkShown(const BigInt& fee) const {
    if (shown && fee > *shown)
        throw FeeRefused("The fee is now " + toDecimalString(fee) + ", above the fee shown; nothing was sent", fee,
                         shownAsIs.value_or(*shown));
}

BigInt Chain::feeCeiling(const std::string& ceilingKey, const BigInt& fallback) const {
    return settingAmount(settings(), ceilingKey, fallback);
}

std::optional<BigInt> Chain::shownFee(const TransactionOptions& options) const {
    if (!options.shownFee) return std::nullopt;
    const auto shown = jsonToAmount(Json(*options.shownFee));
    if (!shown) throw ChainError("Invalid shown fee");
    return shown;
}

std::optional<PendingTransaction> Chain::pendingTransaction(const std::string&) { return std::nullopt; }

std::string Chain::getFeeEstimate(const std::string& privateKeyHex, const std::string& to, const std::string& amount,
                                  const TransactionOptions& options) {
    return getFeeEstimate(privateKeyHex, to, amount, options.memo);
}

PaymentState Chain::paymentState(const PaymentRecord&) { return PaymentState::pending; }

PaymentState Chain::repost(const PaymentRecord&) { return PaymentState::pending; }

std::optional<std::uint64_t> Chain::headHeight() { return std::nullopt; }

std::uint64_t Chain::goneDepth() const { return 0; }

std::string Chain::getCancelFeeEstimate(const std::string&, const PaymentRecord&) {
    throw ChainError("A payment on this chain cannot be cancelled");
}

std::string Chain::cancelPayment(const std::string&, const PaymentRecord&, const TransactionOptions&) {
    throw ChainError("A payment on this chain cannot be cancelled");
}

std::optional<BigInt> Chain::shownFeeLimit(const TransactionOptions& options) const {
    const auto shown = shownFee(options);
    if (!shown) return std::nullopt;
    const BigInt margin = settingAmount(settings(), "fees.shownFeeMarginPercent", 10);
    if (margin > 1000) throw ChainError("Invalid setting fees.shownFeeMarginPercent");
    return *shown + *shown * margin / 100;
}

FeeBound Chain::feeBound(const std::string& ceilingKey, const BigInt& fallback,
                         const TransactionOptions& options) const {
    return FeeBound{feeCeiling(ceilingKey, fallback), shownFeeLimit(options), shownFee(options)};
}

std::optional<std::chrono::system_clock::time_point> TxDetails::dateFromMs(const BigInt& ms) {
    // The clock counts nanoseconds in 64 bits, which ends in 2262.
    if (ms < 0 || ms > BigInt(kLatestDateMs)) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(ms))));
}

Chain::Chain(ChainContext context)
    : context_(std::move(context)),
      historyClient_(HttpClient::Options{
          .baseUrl = context_.settings.makerApiHost + "/api/v1",
          .headers = {{"Accept", "application/json"}},
      }) {}

Chain::~Chain() { secureWipe(context_.credential); }

const std::string& Chain::pelkoApiToken() const {
    if (!pelkoApiToken_) throw std::logic_error("pelkoApiToken read before it was set");
    return *pelkoApiToken_;
}

std::string Chain::getPrivateKeyFromPhraseKeys(PhraseKeys&) {
    throw std::logic_error("This chain class cannot derive from phrase keys");
}

std::string Chain::initMnemonic(const std::string& phrase) {
    std::vector<std::string> words = bip39::splitWords(phrase);
    struct Wipe {
        std::vector<std::string>& words;
        ~Wipe() {
            for (auto& w : words) secureWipe(w);
        }
    } wipe{words};
    return getPrivateKeyFromMnemonic(words);
}

std::optional<TxDetails> Chain::parseApiToTxDetails(const Json& item) {
    return TxDetails::fromApiJson(item);
}

std::vector<TxDetails> Chain::getTransactions(const std::string& address, bool excludeZeroAmount) {
    if (!apiParams.historyPath) throw ChainException("No endpoint found");
    auto response = historyClient_.get(*apiParams.historyPath + urlEncodePathSegment(address), {},
                                       {{"Authorization", pelkoApiToken()}});
    Json body;
    try {
        body = parseJsonExact(response.body);
    } catch (const std::exception&) {
        throw ChainError("Invalid history answer: not JSON");
    }
    if (!body.is_array()) throw ChainError("Invalid history answer: not a list");
    std::vector<TxDetails> out;
    for (const auto& element : body) {
        try {
            if (!element.is_object()) throw ChainError("Invalid history item: not an object");
            auto tx = parseApiToTxDetails(element);
            if (!tx) continue;
            if (excludeZeroAmount && tx->amount && *tx->amount == 0) continue;
            out.push_back(std::move(*tx));
        } catch (const std::exception& e) {
            settings().debugLog(std::string("Could not parse transaction ") + errorText(e));
        }
    }
    return out;
}

}  // namespace chainlib
