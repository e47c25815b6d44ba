/*
 * Answers the chain interface without a network: phrases run through the real BIP-39 and BIP-32
 * code, while addresses, balances and fees are fixed strings. makeTransation echoes its options,
 * so a test can read in the result what reached the chain. PickyChain adds a credential check in
 * front of the same behaviour.
 */
#pragma once
// A minimal chain class for the interface and factory tests.

#include <chainlib/bip39.h>
#include <chainlib/chain.h>
#include <chainlib/encoding.h>
#include <chainlib/hd.h>

namespace chainlib::test {

class FakeChain : public BaseChain {
public:
    explicit FakeChain(ChainContext context, std::optional<std::string> historyPath = "/account/txs/fake/")
        : BaseChain(std::move(context)) {
        // Set in the body because apiParams is inherited and cannot be named in this initializer
        // list.
        apiParams.historyPath = std::move(historyPath);
    }
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override {
        auto seed = bip39::mnemonicToSeed(words);
        return toHex(bip32::derivePrivateKey(seed, "m/44'/60'/0'/0/0"));
    }
    ChainKeys getKeysFromPrivateHex(const std::string& hex) override { return {"fake-address", hex, ""}; }
    bool validateAddress(const std::string& address) noexcept override { return address == "fake-address"; }
    std::string getBalance(const std::string&) override { return "0"; }
    std::string getFeeEstimate(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return "0";
    }
    std::string makeTransation(const std::string&, const std::string&, const std::string&,
                               const TransactionOptions& options = {}) override {
        // Memo "hi" gives "hash:hi:" followed by the type's text; the key, recipient and amount
        // are ignored.
        return "hash:" + options.memo + ":" + toString(options.type);
    }
    const std::string& credential() const { return context().credential; }
};

// A chain whose constructor refuses an unusable credential, as the RPC chains do.
class PickyChain : public FakeChain {
public:
    explicit PickyChain(ChainContext context) : FakeChain(checked(std::move(context))) {}

private:
    // Static because it runs while the base is being initialized, so a bad credential throws
    // before FakeChain is constructed.
    static ChainContext checked(ChainContext c) {
        if (c.credential != "good-key") throw ChainError("Invalid RSA private key");
        return c;
    }
};

}  // namespace chainlib::test
