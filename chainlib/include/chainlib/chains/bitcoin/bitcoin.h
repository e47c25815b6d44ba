#pragma once
// Bitcoin, Litecoin and Dash. The indexer (a BlockCypher-kind REST API) picks the inputs and
// assembles the transaction; we check what it built, recompute every hash it asks us to sign,
// sign, and hand the signatures back for broadcast. A send is named by the txid of what was
// signed, whatever the indexer answers. It fails only on the indexer's refusal (btc_refusals.h);
// any other answer is looked up at the indexer until it shows there or the look-up's count is up
// (NotYetConfirmed). A payment's record holds the raw signed transaction (witnesses included, as
// a node takes it: PaymentRecord::signedBytes), and a held payment is posted again with those very
// bytes at the indexer's push endpoint ("/txs/push").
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
//   "bitcoin.goneDepth" (6)       how many blocks deep another transaction spending an output of a
//                                 payment must be before the payment counts as gone, and how many
//                                 blocks past its signing a held payment no node shows waits
//                                 before the wallet offers a way forward from it (goneDepth)

#include <chainlib/chain.h>

#include <cstdint>
#include <string>
#include <vector>

namespace chainlib {

namespace btc {
struct UnsignedTx;
struct RawTx;
struct TxOutput;
enum class Family;
}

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
    // The estimate of the send makeTransation would make with these options, from the very
    // skeleton request the send makes (the same named outputs of `options.spendOneOf`): it is
    // refused, as the send would be, when no output of a held list can be named, or the indexer
    // picks an output of `options.avoidOutputs` or none of a list of `options.spendOneOf`. Reads
    // the memo and those outputs. Fails as the send does before signing.
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const TransactionOptions& options) override;
    // Returns the txid of the signed transaction once the indexer took it. The record (the raw
    // signed transaction included, and the tip's height read just before signing as
    // signedAtHeight) goes to `options.record` and `options.onSigned` before it is posted. Every
    // output it spends is proven first from its transaction's raw bytes at the indexer, named by
    // the hash of their form without witnesses (a SegWit transaction's id), whichever form the
    // indexer serves. A refusal (a 4xx but 408 and 429) is a ChainError in the user's words (the
    // indexer's text goes to the log only). Any other answer (time-out, dropped connection, 5xx, 408, 429,
    // "already in the mempool" in any letter case and with any status, missing or spent inputs, a
    // success that does not name it) is looked up: the txid when the indexer shows it within the
    // count, shows an output spent by it, or paymentState finds it mined; a ChainError when
    // paymentState proves it gone; NotYetConfirmed otherwise.
    //
    // Beside held payments no node shows (`options.spendOneOf`), the skeleton request names, for
    // each, one of its outputs that the indexer shows unspent and the account's, so the new
    // payment takes its place by itself. Before anything is signed, SpendsNoHeldOutput (with the
    // list's index) is thrown when no output of a list can be named (each is shown spent, by any
    // transaction, or the indexer does not know it), and when the indexer's transaction spends no
    // output of a list after all; a transaction spending an output of `options.avoidOutputs` (one
    // of a held payment's excepted) is refused, and so is one whose signed form could weigh more
    // than a standard transaction (400,000 weight units).
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;
    // mined: the indexer counts a confirmation of it (or of the payment itself with other input
    // scripts, which pays what it pays).
    // gone: another transaction takes an output it spends, read from that transaction's own answer
    // (its raw bytes spend the output) at least "bitcoin.goneDepth" blocks deep in the same answer.
    // pending: the indexer shows it waiting, or shows an output it spends spent by it, or by
    // another transaction that is not yet that deep, in a block or still waiting (or one whose
    // answer does not bear that out). Such an output cannot be named by a new payment, and the
    // payment may still be mined should the other one drop out, so callers refuse a new payment
    // and name this one's hash, as for any pending payment.
    // unseen: none of that; every output it spends the indexer shows is unspent, or is one the
    // indexer no longer knows (its transaction replaced by its sender before it was mined: the
    // payment can never be mined then, but nothing left to read proves it; the wallet's way
    // forward, counted from signedAtHeight with headHeight and goneDepth, settles it).
    PaymentState paymentState(const PaymentRecord& record) override;
    // Posts the record's signed bytes again exactly as they are: the raw transaction to the push
    // endpoint, or a signed skeleton (records stored before) to "/txs/send" as it was first posted.
    // Taken, or refused for anything but spent inputs: pending. Held already or refused as spent
    // ("missingorspent", also the answer to its own bytes once mined): what paymentState proves
    // (mined, gone), pending otherwise. Throws when the record's bytes are missing or are not the
    // transaction its hash names.
    PaymentState repost(const PaymentRecord& record) override;
    // The tip's height from the indexer's chain endpoint (its base address), range-checked;
    // ChainError on an answer without one.
    std::optional<std::uint64_t> headHeight() override;
    // "bitcoin.goneDepth" (6); ChainError when the setting is not a whole number from 1.
    std::uint64_t goneDepth() const override;

    // The unsigned transaction ("skeleton") the indexer assembles for this send. Each output of
    // `inputs` is named in the request and spent; the indexer adds outputs of `from` as it needs.
    Json buildTransactionParameters(const std::string& from, const std::string& to,
                                    const std::string& amount, const std::string& memo,
                                    const std::vector<OutPoint>& inputs = {});
    // The skeleton of the send makeTransation makes with `options` (the held outputs it names, its
    // memo); SpendsNoHeldOutput when an output of a held list cannot be named. The indexer's refusal
    // becomes a ChainError in the user's words, a failure without its word stays the HttpError it was.
    Json skeletonFor(const std::string& from, const std::string& to, const std::string& amount,
                     const TransactionOptions& options);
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
    // How the network's nodes serialise a transaction.
    virtual btc::Family family() const;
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
    struct HeldBytes;
    // The record's signed bytes; throws when missing or not the transaction the hash names.
    HeldBytes heldBytes(const PaymentRecord& record) const;
    HttpResponse postSigned(const std::string& body) const;
    // Posts held bytes again: a raw transaction to the push endpoint, a signed skeleton as before.
    HttpResponse postHeld(const HeldBytes& held) const;
    struct OutputState;
    OutputState outputState(const OutPoint& point) const;
    // What another transaction spending `point` of a payment (`own`: its transaction, when known)
    // proves: deep enough to make the payment gone, the payment itself mined with other input
    // scripts, or only that something holds the output in its place.
    enum class Spender { deep, itselfMined, inPlace };
    Spender spenderOf(const std::string& spender, const OutPoint& point, const btc::UnsignedTx* own) const;
    // One output of each held list of `options.spendOneOf` that the indexer shows unspent and paying
    // `ownScript`, for the skeleton request to name; SpendsNoHeldOutput when a list has none.
    std::vector<OutPoint> heldOutputsToName(const TransactionOptions& options, ByteView ownScript) const;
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
    // Posts the signed skeleton of the payment and reads the outcome (see makeTransation).
    std::string broadcast(const std::string& body, const PaymentRecord& record);
    // Looks the payment up until the indexer shows it (see makeTransation).
    std::string awaitIndexed(const PaymentRecord& record);
    // paymentState, and whether the network shows the payment itself (waiting, or taking an output).
    PaymentState observe(const PaymentRecord& record, bool& itselfHeld);
    // The indexer's transaction `txid` (with `query`); nullopt when it does not know it.
    std::optional<Json> indexedTransaction(const std::string& txid, const HttpQuery& query = {}) const;
    // The indexer's text with the broadcast token masked, cut to a length fit for the log.
    std::string loggable(std::string text) const;

    // The fee the skeleton implies is only known once each spent transaction is fetched, matched
    // to its id, and its output found to be the account's with the stated value.
    void verifySpentOutputs(const Json& skeleton, ByteView ownScript) const;
    // Transaction `id`, read from the raw bytes the indexer serves for it once they prove to be
    // that transaction; SkeletonMismatch when they are another, ChainError when they do not read.
    btc::RawTx provenTransaction(const std::string& id) const;
    // A raw transaction read as this chain reads it.
    btc::RawTx rawTransaction(ByteView bytes) const;
    std::uint64_t tipHeight() const;
    // Throws ChainError when the deployment names no indexer.
    const HttpClient& indexer() const;

    BTCChains chain_;
    HttpClient indexer_;
};

class Litecoin : public Bitcoin {
public:
    explicit Litecoin(ChainContext context) : Bitcoin(std::move(context), BTCChains::litecoin) {}

protected:
    btc::Family family() const override;
};

class Dash : public Bitcoin {
public:
    explicit Dash(ChainContext context) : Bitcoin(std::move(context), BTCChains::dash) {}

protected:
    Bytes outputScript(const std::string& address) const override;
    std::string addressFromPubKeyHash(ByteView hash160) const override;
    bool segwitInputs() const override { return false; }
    bool sighashByteInSignature() const override { return false; }
    btc::Family family() const override;
    std::string broadcastToken() const override;
};

}  // namespace chainlib
