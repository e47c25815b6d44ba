#pragma once
// The common chain interface, its base class and the value types that cross the library's
// boundary. Every call is synchronous and blocking: callers run them on worker threads.
// Amounts are decimal texts in base units; private keys are lowercase hex (Cardano: the
// wallet's master seed).

#include <chainlib/chain_settings.h>
#include <chainlib/errors.h>
#include <chainlib/http_client.h>
#include <chainlib/json.h>
#include <chainlib/phrase_keys.h>
#include <chainlib/units.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

// Where a chain's history lives on the maker's REST API; ends in "/" so the address can follow.
// No path: the chain has no history.
struct APIParams {
    std::optional<std::string> historyPath;
};

struct ChainKeys {
    std::string address;
    std::string privateKey;  // lowercase hex
    std::string publicKey;   // lowercase hex (compressed 33 bytes for secp256k1 chains)
    virtual ~ChainKeys();    // wipes privateKey
    ChainKeys() = default;
    ChainKeys(std::string address, std::string privateKey, std::string publicKey);
    ChainKeys(const ChainKeys&) = default;
    ChainKeys(ChainKeys&&) = default;
    ChainKeys& operator=(const ChainKeys&) = default;
    ChainKeys& operator=(ChainKeys&&) = default;
};

// Cardano keys with the chain code a Byron-legacy signature needs.
struct CardanoChainKeys : ChainKeys {
    Bytes chainCode;
    ~CardanoChainKeys() override;
    CardanoChainKeys() = default;
    CardanoChainKeys(std::string address, std::string privateKey, std::string publicKey,
                     Bytes chainCode);
    CardanoChainKeys(const CardanoChainKeys&) = default;
    CardanoChainKeys(CardanoChainKeys&&) = default;
    CardanoChainKeys& operator=(const CardanoChainKeys&) = default;
    CardanoChainKeys& operator=(CardanoChainKeys&&) = default;
};

// One history entry in base units.
struct TxDetails {
    std::optional<std::string> hash;
    std::optional<BigInt> amount;  // signed; exact even beyond 64 bits
    std::optional<BigInt> fee;
    std::optional<std::string> toAddress;
    std::optional<std::string> fromAddress;
    std::optional<std::chrono::system_clock::time_point> date;  // from ms since the epoch

    // The common reading of a maker-API history item; throws ChainError when a known key holds
    // a value of another JSON type.
    static TxDetails fromApiJson(const Json& item);
    // The time of `ms` since the epoch; nullopt (unknown) outside 1970 to 2200.
    static std::optional<std::chrono::system_clock::time_point> dateFromMs(const BigInt& ms);
};

// The "amount" of the first event whose "type" is "fee"; nullopt when there is none.
std::optional<BigInt> apiEventsToTxFee(const Json& events);

// The kind of transaction one makeTransation call sends.
enum class TransactionTypes {
    regular,
    deposit,
    depositWithExpiry,
    approval,
    exactInputSingle,
    quoteExactInputSingle,
};
// "TransactionTypes.deposit"
std::string toString(TransactionTypes type);

// One output of an earlier transaction, as a UTXO chain (Bitcoin family, Cardano) spends it.
struct OutPoint {
    std::string txid;  // lowercase hex, as the chain's explorers write it
    std::uint32_t index = 0;
    bool operator==(const OutPoint&) const = default;
};

// What one signed payment is and spends, so that callers can remember it until the network
// settles it and never sign a transaction that conflicts with it. makeTransation fills it after
// signing and before the bytes are posted; a caller keeps it whenever it holds a hash.
struct PaymentRecord {
    // The family's own hash of the signed bytes (never an indexer's or node's answer): the
    // Bitcoin-family txid (serialisation without witnesses), the Cosmos SHA-256 of the
    // transaction bytes in upper-case hex, the Cardano Blake2b-256 of the body, Solana's first
    // signature, the EVM Keccak-256 of the raw transaction.
    std::string hash;
    std::string from;               // the sending address
    std::vector<OutPoint> outputs;  // UTXO families: the outputs it spends
    std::optional<std::string> nonce;     // EVM: the nonce it takes, decimal
    std::optional<std::string> sequence;  // Cosmos: the account sequence it takes, decimal
    // Solana: the recent blockhash it was signed with (Base58); once that has expired unseen,
    // the payment can never land.
    std::optional<std::string> blockhash;
    // Solana: the last block height at which that blockhash is valid, decimal (as the node gave it
    // with the blockhash). An older record without it stays pending until a node past a known later
    // slot says the blockhash expired.
    std::optional<std::string> lastValidBlockHeight;
    // The chain's height read when the payment was signed, decimal, in the unit the family counts
    // its depth in (headHeight): the EVM head block, the Cosmos latest block, the Bitcoin-family
    // and Cardano tip, Solana's slot of the blockhash (the context slot of the answer that gave
    // it). A proof reads from it (the node's index or ledger must reach back to it), and the way
    // forward counts the family's depth from it. Unset in records made before it was kept.
    std::optional<std::string> signedAtHeight;
    // The signed bytes exactly as the family posts them, lowercase hex (public once posted). A
    // payment no node shows is posted again with these very bytes, never signed anew.
    std::string signedBytes;
    // How far the family's proof has read (EVM: the blocks already searched for the transaction
    // that took the nonce), so that each check goes on from there and costs a bounded number of
    // requests. Opaque to callers: paymentState may update it (a cache, hence mutable); the caller
    // stores it with the record and hands it back as it was. Unset: nothing read yet.
    mutable std::optional<std::string> proofProgress;
};

// What the network says of a remembered payment.
enum class PaymentState {
    pending,  // held but not confirmed
    mined,    // confirmed and succeeded: its nonce, sequence or outputs are used
    gone,     // the network shows it never will be: what it spent is free again
    // Nothing of it is known: not confirmed, not held where the family can see what is held (the
    // Bitcoin indexer's unconfirmed transactions, the EVM node's pool; Cosmos and Cardano show
    // only what is committed), and nothing in its place. A lagging indexer or node answers so for
    // a while after the broadcast; one whose answer was lost before any node took it, for good.
    // It is no proof of anything: the payment stays held and its bytes are posted again (repost).
    unseen,
    // Its counter (EVM nonce, Cosmos sequence) is used at the head, so its bytes can never be
    // mined later, but no answer proves whether this payment or another one took it. What it
    // spent is free again; the user is told to check before paying it again.
    unproven,
    // The network took it but it failed (an EVM receipt with status 0, a Cosmos answer with a
    // non-zero code, a Solana error at confirmed or finalized): its fee was paid and nothing else
    // moved. Its counter or outputs are used, as for a mined one. A family that cannot tell
    // success from failure (a block body alone) answers unproven, never mined.
    failed,
};

// cancelPayment found the held payment itself mined at its nonce: nothing was cancelled (a cancel
// already posted can never be mined), and the held payment is settled as mined.
class HeldPaymentMined : public ChainError {
public:
    using ChainError::ChainError;
};

// The named arguments of makeTransation: call as makeTransation(key, to, amount, {.memo = m}).
struct TransactionOptions {
    std::string memo;
    TransactionTypes type = TransactionTypes::regular;
    std::string toAssetAddress;  // ERC-20 classes only
    // The fee getFeeEstimate returned and the user was shown, in the fee's base units. The send
    // pays at most this plus a margin for a moved rate ("fees.shownFeeMarginPercent", 10 by
    // default) and refuses before signing otherwise. Unset: only the chain's fee ceilings apply.
    std::optional<std::string> shownFee;
    // Outputs that payments still pending spend (UTXO families): never spent again; a send that
    // could only be built with one of them is refused before signing.
    std::vector<OutPoint> avoidOutputs;
    // Outputs of held payments that no node shows, one list per payment (UTXO families): the new
    // payment spends at least one output of every list, so that at most one of the two can ever be
    // mined; a send that cannot is refused before signing, naming the held payment's hash.
    std::vector<std::vector<OutPoint>> spendOneOf;
    // Filled after signing and before the broadcast, when set; owned by the caller.
    PaymentRecord* record = nullptr;
    // Called once the payment is signed and its record filled (signed bytes included), before any
    // byte is posted: the caller stores the record there. When it throws, nothing is posted and
    // the exception propagates. A send made of several transactions calls it for each.
    std::function<void(const PaymentRecord&)> onSigned;
};

// A fee above its bound; nothing was signed. When the bound is the fee the user was shown, both
// amounts are carried in the fee's base units, so the caller can name them in the asset's units.
class FeeRefused : public ChainError {
public:
    using ChainError::ChainError;
    FeeRefused(const std::string& text, BigInt fee, BigInt shown)
        : ChainError(text), fee_(std::move(fee)), shown_(std::move(shown)) {}
    // The most the send would pay now, and the fee that was shown (without the margin).
    const std::optional<BigInt>& fee() const { return fee_; }
    const std::optional<BigInt>& shown() const { return shown_; }

private:
    std::optional<BigInt> fee_;
    std::optional<BigInt> shown_;
};

// A transaction from an account that the network holds but has not confirmed yet.
struct PendingTransaction {
    std::optional<std::string> hash;  // none when the network does not say which one
};

// The bounds on one fee. Every fee or fee rate a node or indexer supplies stays at or below its
// ceiling (a chain setting); a send pays at most the fee that was shown, margin included.
struct FeeBound {
    BigInt ceiling;
    std::optional<BigInt> shown;  // the margin already added
    std::optional<BigInt> shownAsIs;  // the fee as it was shown, for the refusal's text
    // Throw FeeRefused when `fee` is above the bound; call before anything is signed.
    void checkCeiling(const BigInt& fee) const;
    void checkShown(const BigInt& fee) const;
    void check(const BigInt& fee) const;  // both
};

// The parameters of the wallet services' account derivation; the library only defines it.
template <typename ChainDescription>
struct DerivateParams {
    std::vector<ChainDescription> chains;
    std::string mnemonic;
    DerivateParams() = default;
    DerivateParams(std::vector<ChainDescription> c, std::string m) : chains(std::move(c)), mnemonic(std::move(m)) {}
    DerivateParams(const DerivateParams&) = default;
    DerivateParams(DerivateParams&&) = default;
    DerivateParams& operator=(const DerivateParams&) = default;
    DerivateParams& operator=(DerivateParams&&) = default;
    ~DerivateParams() { secureWipe(mnemonic); }
};

// A chain object is built per operation (the factory builds a new one each time) and is never
// shared between threads.
class Chain {
public:
    virtual ~Chain();
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    APIParams apiParams;

    // The chain's private key as lowercase hex. The phrase is split at every single blank,
    // nothing trimmed, so a doubled blank gives an empty word and fails.
    virtual std::string initMnemonic(const std::string& phrase);
    virtual std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) = 0;
    // The same key from a phrase's precomputed secrets, so that deriving many chains from one
    // phrase computes its seed once. Chain classes of the library override it; the default says
    // the class cannot (std::logic_error).
    virtual std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys);
    virtual ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) = 0;
    // Never throws: any problem answers false.
    virtual bool validateAddress(const std::string& address) noexcept = 0;
    virtual std::string getBalance(const std::string& address) = 0;
    // The history from the maker's REST API (see chain.cpp for the exact steps).
    virtual std::vector<TxDetails> getTransactions(const std::string& address,
                                                   bool excludeZeroAmount = false);
    // One history item; nullopt drops it. Default: TxDetails::fromApiJson. Items come from
    // parseJsonExact: read integers with jsonToBigInt, not get<int64_t>().
    virtual std::optional<TxDetails> parseApiToTxDetails(const Json& item);
    virtual std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                       const std::string& amount, const std::string& memo) = 0;
    // The fee of the very payment makeTransation would sign with these options (its memo, and on
    // the UTXO families the held outputs it must spend one of or leave alone), so that the fee the
    // user is shown is the fee that is signed. Default: the estimate for the options' memo.
    virtual std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                       const std::string& amount, const TransactionOptions& options);
    // The name is spelt so on purpose: every caller and chain class uses it.
    virtual std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                                       const std::string& amount,
                                       const TransactionOptions& options = {}) = 0;
    // A transaction from `address` the network holds but has not confirmed: a new one would
    // queue behind it (or, on chains without an order, could pay twice), so callers refuse to
    // send until it is confirmed. Default: none (chains whose sends wait for confirmation).
    // Throws on a failed query.
    virtual std::optional<PendingTransaction> pendingTransaction(const std::string& address);
    // What the network says now of a payment makeTransation recorded: the family's own look-up
    // (indexer transaction, Cosmos transaction by hash, Cardano transaction by hash, Solana
    // signature status, EVM receipt). "gone" only on proof (its nonce, sequence or an output it
    // spent taken by another transaction, or its Solana blockhash expired unseen); a look-up that
    // finds nothing is "unseen". Throws on a
    // failed query. Default: pending.
    virtual PaymentState paymentState(const PaymentRecord& record);
    // Posts a held payment's signed bytes (record.signedBytes) again, exactly as they are: the
    // answer to a payment no node shows. pending: a node took them, holds them already, or the
    // answer proves nothing (lost, a 5xx, an error outside the family's refusals); mined: the
    // look-up the family makes of a refusal finds it mined; gone: the network refused the bytes
    // because what they spend is taken (nonce or sequence used, an output spent by another
    // transaction, the Solana blockhash expired) and the look-up does not find the payment itself.
    // Never "gone" on an answer that is not such a proof. Throws only when there are no bytes.
    // Default: pending (a family whose payments need no re-posting).
    virtual PaymentState repost(const PaymentRecord& record);

    // The height of the chain's head now, in the unit of signedAtHeight and goneDepth, read as the
    // family's proofs read it. Throws on a failed query. Default: nullopt (the family keeps none).
    virtual std::optional<std::uint64_t> headHeight();
    // How many blocks (Solana: slots) past its signedAtHeight a held payment that no node shows
    // must be before the user is offered a way forward from it: the family's own "gone" depth
    // setting. Default: 0 (no heights).
    virtual std::uint64_t goneDepth() const;

    // The way forward from a held payment on a family whose payments take an account counter
    // (EVM): a payment of zero from the account to itself at the held payment's nonce, whose own
    // mining proves the nonce taken. canCancel says whether the family offers it.
    virtual bool canCancel() const { return false; }
    // The most that cancel can cost, in the fee's base units; sends nothing. Default: throws
    // ChainError (the family has no cancel).
    virtual std::string getCancelFeeEstimate(const std::string& privateKeyHex, const PaymentRecord& held);
    // Signs and posts the cancel of `held` as makeTransation does its payments (options.shownFee,
    // record and onSigned honoured; memo, type and outputs ignored) and answers its hash. Default:
    // throws ChainError.
    virtual std::string cancelPayment(const std::string& privateKeyHex, const PaymentRecord& held,
                                      const TransactionOptions& options = {});

    // The maker-API token, sent as the "Authorization" header exactly as set. Reading it before
    // the factory set it is a programming error (std::logic_error).
    const std::string& pelkoApiToken() const;
    bool hasPelkoApiToken() const { return pelkoApiToken_.has_value(); }
    void setPelkoApiToken(std::string token) { pelkoApiToken_ = std::move(token); }

    const ChainSettings& settings() const { return context_.settings; }
    // The fee bound of a send: the ceiling under `ceilingKey` (whole base units; `fallback` when
    // unset) and the shown fee of `options`. Throws ChainError on an unreadable setting.
    FeeBound feeBound(const std::string& ceilingKey, const BigInt& fallback,
                      const TransactionOptions& options = {}) const;
    // The parts of it: the ceiling setting, and the shown fee with the margin (none when unset).
    BigInt feeCeiling(const std::string& ceilingKey, const BigInt& fallback) const;
    std::optional<BigInt> shownFeeLimit(const TransactionOptions& options) const;
    // The shown fee of `options` in base units, without the margin.
    std::optional<BigInt> shownFee(const TransactionOptions& options) const;

protected:
    explicit Chain(ChainContext context);

    const ChainContext& context() const { return context_; }
    const HttpClient& historyClient() const { return historyClient_; }

private:
    ChainContext context_;
    HttpClient historyClient_;
    std::optional<std::string> pelkoApiToken_;
};

// The abstract base of every chain class. Constructors of chain classes take the factory's
// ChainContext first and pass it on; they set `apiParams` themselves.
class BaseChain : public Chain {
protected:
    explicit BaseChain(ChainContext context) : Chain(std::move(context)) {}
};

}  // namespace chainlib
