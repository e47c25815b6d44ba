#pragma once
// Radix (XRD): keys, account address and balance from a node's Core API (long-term-support
// interface). Sending and fee estimates are not offered.
//
// Settings read from ChainSettings::values:
//   "radix.nodeUrl"      Core API base ending in "/core/lts/"
//   "radix.apiKey"       node API key, sent inside the request body
//   "radix.xrdResource"  XRD resource address (default: the mainnet XRD resource)

#include <chainlib/chain.h>

#include <string>
#include <vector>

namespace chainlib {

class Radix : public BaseChain {
public:
    static constexpr const char* kDerivationPath = "m/44'/1022'/1'/525'/1460'/0'";
    static constexpr const char* kMainnetXrd =
        "resource_rdx1tknxxxxxxxxxradxrdxxxxxxxxx009923554798xxxxxxxxxradxrd";

    explicit Radix(ChainContext context);

    const std::string nodeUrl;

    std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override;
    std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys) override;
    // Throws ChainError("Invalid private key") for anything but 32 bytes.
    SecretBytes getPrivateKeyFromHex(const std::string& privateKeyHex) const;
    ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) override;
    // Mainnet account addresses: Bech32m, prefix "account_rdx", an account entity byte and 29 bytes.
    bool validateAddress(const std::string& address) noexcept override;
    // The account's XRD in subunits (10^-18 XRD) as decimal digits: the node's decimal text
    // converted exactly; "0" when its list of fungible balances holds no XRD.
    std::string getBalance(const std::string& address) override;
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const std::string& memo) override;
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;

    // The last 30 bytes; std::invalid_argument when there are fewer.
    static Bytes lowerBytes(ByteView bytes);
    static std::string addressFromPublicKey(ByteView publicKey32);

private:
    HttpClient node_;
};

}  // namespace chainlib
