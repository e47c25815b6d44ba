#pragma once
// Bitcoin, Litecoin and Dash. The indexer (a BlockCypher-kind REST API) picks the inputs and
// assembles the transaction; we check what it built, recompute every hash it asks us to sign,
// sign, and hand the signatures back for broadcast. A send is named by the txid of what was
// signed, whatever the indexer answers. It fails only on the indexer's refusal (btc_refusals.h);
// any other answer is looked up at the indexer until it shows there or the look-up's count is up
// (NotYetConfirmed), and a held payment is posted again with the very same signed skeleton.
//
// Settings read from ChainSettings::values:
//   "bitcoin.indexerUrl"          base URL template, "#chainName#" standing for the chain's word
//                                 ("https://host/v1/#chainName#/main")
//   "bitcoin.broadcastToken"      token of the broadcast call for Bitcoin and Litecoin
//   "bitcoin.dashBroadcastToken"  token of the broadcast call for Dash
//   "bitcoin.bitcoinMaxFeePerVByte" (500), "bitcoin.litecoinMaxFeePerVByte" (100),
//   "bitcoin.dashMaxFeePerVByte" (200)  ceiling on the fee rate the indexer may choose, in base
//                                 units per virtual byte
//   "bitcoin.timeoutMs" (30000)   time limit of one indexer request
//   "bitcoin.lookupIntervalMs" (1000), "bitcoin.lookupLimitMs" (30000)  how often and how long a
//                                 broadcast whose answer was lost is looked up (a count of
//                                 look-ups: limit / interval, plus the first)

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
    // The estimate of the send makeTransation would make with these options: it is refused, as
    // the send would be, when the indexer picks an output of `options.avoidOutputs` or none of a
    // list of `options.spendOneOf`. Reads the memo and those outputs. Fails as the send does
    // before signing.
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const TransactionOptions& options) override;
    // Returns the txid of the signed transaction once the indexer took it. The record (signed
    // skeleton included) goes to `options.record` and `options.onSigned` before it is posted. A
    // refusal (a 4xx but 408 and 429) is a ChainError in the user's words (the indexer's text goes
    // to the log only). Any other answer (time-out, dropped connection, 5xx, 408, 429, "already in
    // the mempool", a success that does not name it) is looked up: the txid when the indexer shows
    // it within the count, a ChainError when an output it spends was spent in a block by another
    // transaction, NotYetConfirmed otherwise. Before anything is signed, a transaction spending an
    // output of `options.avoidOutputs` (one of a held payment's in `spendOneOf` excepted) is
    // refused, and so is one spending no output of a list of `spendOneOf` (SpendsNoHeldOutput).
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;
    // Mined once the indexer counts a confirmation; gone once an output the payment spends is
    // spent by another confirmed transaction; pending while the indexer shows it, unseen otherwise.
    PaymentState paymentState(const PaymentRecord& record) override;
    // Posts the signed skeleton again. Taken or refused for anything but spent inputs: pending.
    // Refused as spent ("missingorspent"): mined when the indexer shows it confirmed, pending
    // when it shows it waiting, gone when it does not show it. Throws when the record's bytes are
    // missing or are not the transaction its hash names.
    PaymentState repost(const PaymentRecord& record) override;

    // The unsigned transaction ("skeleton") the indexer assembles for this send.
    Json buildTransactionParameters(const std::string& from, const std::string& to,
                                    const std::string& amount, const std::string& memo);
    // Checks the skeleton against the send it was built for, signs every input, hands the record
    // over and broadcasts; returns as makeTransation does. Throws ChainError before signing when
    // the skeleton differs, spends an output to avoid or none of a held payment's, or its fee is
    // above the shown fee (with the margin) or the chain's rate ceiling.
    std::string sendTransaction(const std::string& privateKeyHex, Json skeleton, const std::string& to,
                                const std::string& amount, const TransactionOptions& options = {});

protected:
    BTCChains chain() const { return chain_; }
    // Output script an address of this chain pays to; throws ChainError when it is not one.
    virtual Bytes outputScript(const std::string& address) const;
    virtual std::string addressFromPubKeyHash(ByteView hash160) const;
    // Whether inputs are P2WPKH (BIP-143 hashes) or P2PKH (legacy hashes).
    virtual bool segwitInputs() const { return true; }
    // Whether the indexer wants the sighash byte after each signature (Dash adds it itself).
    virtual bool sighashByteInSignature() const { return true; }
    // The signature as the indexer wants it back.
    std::string signatureText(const Bytes& der) const;
    virtual std::string broadcastToken() const;

private:
    // A signed skeleton as it is posted, and its record.
    struct SignedPayment {
        std::string body;
        PaymentRecord record;
    };
    SignedPayment sign(const std::string& privateKeyHex, Json skeleton, const std::string& to,
                       const std::string& amount, const TransactionOptions& options);
    // Hands the record over (options.record, options.onSigned), then broadcasts.
    std::string post(const SignedPayment& payment, const TransactionOptions& options);
    // The txid of the transaction the indexer assembles from a signed skeleton.
    std::string signedTxid(const Json& signedSkeleton) const;
    // The record's signed skeleton; throws when missing or not the transaction the hash names.
    std::string heldBody(const PaymentRecord& record) const;
    HttpResponse postSigned(const std::string& body) const;
    // The indexer's own text of a failed request, for the log.
    std::string indexerText(const HttpError& e) const;
    // Runs a step up to the signature, its failures in the user's plain texts ("Unable to create
    // transaction", "Unknown error"; the raw text logged); refusals and bad input keep their own.
    template <typename Step>
    auto beforeSigning(Step&& step) -> decltype(step());
    // The hashes to sign, each recomputed from the skeleton after its outputs and fee were
    // matched against the send (memo, shown fee and outputs to avoid from `options`); throws
    // ChainError on any difference.
    std::vector<Bytes> verifiedSighashes(const Json& skeleton, ByteView publicKey,
                                         const std::string& to, const std::string& amount,
                                         const TransactionOptions& options) const;
    std::string feeRateCeilingKey() const;
    // The skeleton for this send; the indexer's refusal becomes a ChainError in the user's words,
    // a failure without its word stays the HttpError it was.
    Json skeletonFor(const std::string& from, const std::string& to, const std::string& amount,
                     const std::string& memo);
    // Posts the signed skeleton of the payment and reads the outcome (see makeTransation).
    std::string broadcast(const std::string& body, const PaymentRecord& record);
    // Looks the payment up until the indexer shows it (see makeTransation).
    std::string awaitIndexed(const PaymentRecord& record);
    // The indexer's transaction `txid` (with `query`); nullopt when it does not know it.
    std::optional<Json> indexedTransaction(const std::string& txid, const HttpQuery& query = {}) const;
    // The indexer's text with the broadcast token masked, cut to a length fit for the log.
    std::string loggable(std::string text) const;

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
    bool sighashByteInSignature() const override { return false; }
    std::string broadcastToken() const override;
};

}  // namespace chainlib
