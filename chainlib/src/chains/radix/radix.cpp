#include <chainlib/chains/radix/radix.h>

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>
#include <chainlib/units.h>

#include <algorithm>
#include <stdexcept>

namespace chainlib {

namespace {

constexpr const char* kAccountPrefix = "account_rdx";
constexpr std::uint8_t kVirtualEd25519Account = 0x51;

// The Core API writes amounts in whole XRD, with at most this many decimals.
constexpr unsigned kXrdDecimals = 18;

bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The node's decimal XRD text ("1234.5678") as whole subunits, exactly, so the balance reads like
// every other chain's: base units. Throws for any other text (a sign, an exponent, more decimals
// than XRD has, more digits than a balance can hold).
std::string subunitsOf(const std::string& amount) {
    const auto point = amount.find('.');
    const std::string whole = amount.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : amount.substr(point + 1);
    if (amount.size() > 100 || whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string::npos && fraction.empty()) || fraction.size() > kXrdDecimals)
        throw ChainError("Invalid amount");
    return toDecimalString(toBaseUnits(amount, kXrdDecimals));
}

std::string withTrailingSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

}  // namespace

Radix::Radix(ChainContext context)
    : BaseChain(context),
      nodeUrl(withTrailingSlash(context.settings.value("radix.nodeUrl"))),
      node_(HttpClient::Options{.baseUrl = nodeUrl}) {
    apiParams.historyPath.reset();
}

std::string Radix::getPrivateKeyFromMnemonic(const std::vector<std::string>& words) {
    PhraseKeys keys = PhraseKeys::fromWords(words);
    return getPrivateKeyFromPhraseKeys(keys);
}

std::string Radix::getPrivateKeyFromPhraseKeys(PhraseKeys& keys) {
    return toHex(keys.slip10Key(kDerivationPath));
}

SecretBytes Radix::getPrivateKeyFromHex(const std::string& privateKeyHex) const {
    if (privateKeyHex.size() != 64 || !isHex(privateKeyHex)) throw ChainError("Invalid private key");
    return SecretBytes(fromHex(privateKeyHex));
}

Bytes Radix::lowerBytes(ByteView bytes) {
    if (bytes.size() < 30) throw std::invalid_argument("N is greater thar array size");
    return Bytes(bytes.end() - 30, bytes.end());
}

std::string Radix::addressFromPublicKey(ByteView publicKey32) {
    Bytes data = lowerBytes(blake2b256(publicKey32));
    data[0] = kVirtualEd25519Account;
    return bech32Encode(kAccountPrefix, convertBits(data, 8, 5, true), Bech32Variant::bech32m);
}

ChainKeys Radix::getKeysFromPrivateHex(const std::string& privateKeyHex) {
    const SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
    const auto pub = ed25519::publicKey(key);
    return ChainKeys(addressFromPublicKey(pub), toHex(key), "00" + toHex(pub));
}

bool Radix::validateAddress(const std::string& address) noexcept {
    try {
        const Bech32Decoded d = bech32Decode(address);
        if (d.hrp != kAccountPrefix || d.variant != Bech32Variant::bech32m) return false;
        const Bytes data = convertBits(d.data, 5, 8, false);
        if (data.size() != 30) return false;
        // Account entities: allocated (0xc1) and virtual ones of a secp256k1 or Ed25519 key.
        return data[0] == 0xc1 || data[0] == 0xd1 || data[0] == kVirtualEd25519Account;
    } catch (...) {
        return false;
    }
}

std::string Radix::getBalance(const std::string& address) {
    settings().debugLog(address);
    nlohmann::ordered_json body;
    body["API_key"] = settings().value("radix.apiKey");
    body["network"] = "mainnet";
    body["account_address"] = address;
    const std::string xrd = settings().value("radix.xrdResource", kMainnetXrd);
    try {
        const HttpResponse response = node_.post("state/account-all-fungible-resource-balances",
                                                 body.dump(), {{"Content-Type", "application/json"}});
        const Json answer = parseJsonExact(response.body);
        const Json& list = answer.at("fungible_resource_balances");
        if (!list.is_array()) throw std::invalid_argument("not a list");
        for (const Json& entry : list) {
            if (entry.at("fungible_resource_address").get<std::string>() != xrd) continue;
            const Json& amount = entry.at("amount");
            return subunitsOf(amount.is_string() ? amount.get<std::string>() : amount.dump());
        }
        // A readable list without XRD: the account holds other resources, or none at all.
        return "0";
    } catch (const HttpError& e) {
        throw ChainError("Error getting balance: " +
                         (e.response() ? e.response()->body : std::string("null")));
    } catch (...) {
    }
    throw ChainError("Unknown error while getting balance");
}

// An amount that is no whole number of subunits above zero is refused as on every family, before
// anything else is said of the payment.
std::string Radix::getFeeEstimate(const std::string&, const std::string&, const std::string& amount,
                                  const std::string&) {
    paymentAmount(amount);
    throw ChainException("Not implemented for Radix");
}

std::string Radix::makeTransation(const std::string&, const std::string&, const std::string& amount,
                                  const TransactionOptions&) {
    paymentAmount(amount);
    throw ChainException("Not implemented for Radix");
}

void registerRadixChains(ChainRegistry& registry) {
    registry.add("radix", [](const ChainContext& c) { return std::make_unique<Radix>(c); });
}

}  // namespace chainlib
