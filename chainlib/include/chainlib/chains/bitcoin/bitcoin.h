#pragma once
// Bitcoin, Litecoin and Dash. The indexer (a BlockCypher-kind REST API) picks the inputs and
// assembles the transaction; we check what it built, recompute every hash it asks us to sign,
// sign, and hand the signatures back for broadcast.
//
// Settings read from ChainSettings::values:
//   "bitcoin.indexerUrl"          base URL template, "#chainName#" standing for the chain's word
//                                 ("https://host/v1/#chainName#/main")
//   "bitcoin.broadcastToken"      token of the broadcast call for Bitcoin and Litecoin
//   "bitcoin.dashBroadcastToken"  token of the broadcast call for Dash
//   "bitcoin.bitcoinMaxFeePerVByte" (500), "bitcoin.litecoinMaxFeePerVByte" (100),
//   "bitcoin.dashMaxFeePerVByte" (200)  ceiling on the fee rate the indexer may choose, in base
//                                 units per virtual byte

#include <chainlib/chain.h>

#include <cstdint>
#include <string>
#include <vector>

namespace chainlib {

enum class BTCChains { bitcoin, litecoin, dash };
// "BTCChains.litecoin"
std::string toString(BTCChains chain);

struct BTCNetwork {
    std::string bech32Prefix;  // empty: no SegWit addresses (Dash)
    std::uint8_t pubKeyHash = 0;
    std::uint8_t scriptHash = 0;
};

struct BTCChainSpecs {
    std::string derivationPath;
    BTCNetwork network;
    APIParams apiParams;
    std::string apiChainName;
    // Default ceiling on the fee rate the indexer may choose, in base units per virtual byte.
    std::uint64_t maxFeePerVByte = 0;

    static const BTCChainSpecs& chainSpecs(BTCChains chain);
};

class Bitcoin : public BaseChain {
public:
    explicit Bitcoin(ChainContext context, BTCChains chain = BTCChains::bitcoin);

    const std::string apiUrl;
    const BTCChainSpecs chainSpec;

    std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override;
    std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys) override;
    // Throws ChainError("Invalid private key") for anything but 32 bytes of a valid key.
    SecretBytes getPrivateKeyFromHex(const std::string& privateKeyHex) const;
    ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) override;
    bool validateAddress(const std::string& address) noexcept override;
    std::string getBalance(const std::string& address) override;
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const std::string& memo) override;
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;

    // The unsigned transaction ("skeleton") the indexer assembles for this send.
    Json buildTransactionParameters(const std::string& from, const std::string& to,
                                    const std::string& amount, const std::string& memo);
    // Checks the skeleton against the send it was built for, signs every input and broadcasts;
    // returns the indexer's answer. Throws ChainError before signing when the skeleton differs
    // or its fee is above the shown fee (with the margin) or the chain's rate ceiling.
    Json sendTransaction(const std::string& privateKeyHex, Json skeleton, const std::string& to,
                         const std::string& amount, const std::string& memo,
                         const std::optional<std::string>& shownFee = std::nullopt);

protected:
    BTCChains chain() const { return chain_; }
    // Output script an address of this chain pays to; throws ChainError when it is not one.
    virtual Bytes outputScript(const std::string& address) const;
    virtual std::string addressFromPubKeyHash(ByteView hash160) const;
    // Whether inputs are P2WPKH (BIP-143 hashes) or P2PKH (legacy hashes).
    virtual bool segwitInputs() const { return true; }
    // The signature as the indexer wants it back.
    virtual std::string signatureText(const Bytes& der) const;
    virtual std::string broadcastToken() const;

private:
    // The hashes to sign, each recomputed from the skeleton after its outputs and fee were
    // matched against the send; throws ChainError on any difference.
    std::vector<Bytes> verifiedSighashes(const Json& skeleton, ByteView publicKey,
                                         const std::string& to, const std::string& amount,
                                         const std::string& memo,
                                         const std::optional<std::string>& shownFee) const;
    std::string feeRateCeilingKey() const;

    // The fee the skeleton implies is only known once each spent transaction is fetched, matched
    // to its id, and its output found to be the account's with the stated value.
    void verifySpentOutputs(const Json& skeleton, ByteView ownScript) const;
    // Throws ChainError when the deployment names no indexer.
    const HttpClient& indexer() const;

    BTCChains chain_;
    HttpClient indexer_;
};

class Litecoin : public Bitcoin {
public:
    explicit Litecoin(ChainContext context) : Bitcoin(std::move(context), BTCChains::litecoin) {}
};

class Dash : public Bitcoin {
public:
    explicit Dash(ChainContext context) : Bitcoin(std::move(context), BTCChains::dash) {}

protected:
    Bytes outputScript(const std::string& address) const override;
    std::string addressFromPubKeyHash(ByteView hash160) const override;
    bool segwitInputs() const override { return false; }
    std::string signatureText(const Bytes& der) const override;
    std::string broadcastToken() const override;
};

}  // namespace chainlib
