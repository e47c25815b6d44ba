#pragma once
// Cardano (ADA): Shelley wallets (Icarus master key, CIP-1852 paths, base addresses) and
// Byron-legacy wallets. Balances, unspent outputs and protocol parameters come from a
// Blockfrost-kind indexer, which also takes the signed transaction. A send is named by its
// transaction id (Blake2b-256 of the body), whatever the indexer answers. It fails only on the
// indexer's refusal (cardano_refusals.h) or on proof read from the chain; any other answer is
// looked up on the chain, and a held payment is posted again with the very same bytes. The signed
// bytes (PaymentRecord::signedBytes) are the raw transaction CBOR exactly as "/tx/submit" takes
// it, never more than the ledger's 16384 bytes.
//
// Settings read from ChainSettings::values:
//   "cardano.indexerUrl"  the indexer base, ending in "/api/v0/"
//   "cardano.maxFee"      ceiling on a transaction's fee in lovelace (5000000)
//   "cardano.timeoutMs" (30000)  time limit of one indexer request
//   "cardano.lookupIntervalMs" (2000), "cardano.lookupLimitMs" (60000)  how often and how long a
//                         submission whose answer was lost is looked up on the chain (a count
//                         of look-ups: limit / interval, plus the first)
//   "cardano.goneDepth" (15)  how many blocks deep (its own and those on top of it) another
//                         transaction that took a payment's input must be before the payment is
//                         let go as gone
// The project id is the factory's credential.

#include <chainlib/chain.h>
#include <chainlib/chains/cardano/cardano_types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib {

// An error answer of the indexer ({"status_code", "error", "message"}); its text is the message.
// An error status without such a body says the status.
class IndexerError : public ChainError {
public:
    IndexerError(long statusCode, const std::string& message) : ChainError(message), statusCode_(statusCode) {}
    long statusCode() const { return statusCode_; }

private:
    long statusCode_;
};

// The indexer's request layer: sends the project id with every request.
class BlockforestHTTPProvider {
public:
    BlockforestHTTPProvider(std::string url, std::string projectId,
                            std::chrono::milliseconds timeout = defaultTimeout);

    const std::string url;
    const std::string version = "v0";
    static constexpr std::chrono::seconds defaultTimeout{30};

    // The answer as JSON, an indexer error object raised as IndexerError.
    Json get(const std::string& path, const HttpQuery& query = {}) const;
    Json post(const std::string& path, std::string body, const HttpHeaders& headers) const;
    // The answer as it came, whatever its status.
    HttpResponse postRaw(const std::string& path, std::string body, const HttpHeaders& headers) const;

private:
    Json decode(const HttpResponse& response) const;
    HttpClient client_;
};

class Cardano : public BaseChain {
public:
    explicit Cardano(ChainContext context);

    BlockforestHTTPProvider provider;
    std::optional<cardano::FeeParameters> protocolParameters;
    // A Byron-legacy master seed is written "byron:<seed hex>", a Shelley one as the phrase's
    // entropy hex. The scheme travels with the key, never with the object, so a balance check or
    // an earlier derivation cannot change how a later key derives or signs.
    static constexpr std::string_view legacyKeyPrefix = "byron:";
    static bool isLegacyKey(std::string_view masterSeed) { return masterSeed.starts_with(legacyKeyPrefix); }

    std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override;
    std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys) override;
    ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) override;
    // Shelley keys from the entropy hex, Byron-legacy keys from "byron:<seed hex>".
    CardanoChainKeys cardanoKeys(const std::string& masterSeed);
    bool validateAddress(const std::string& address) noexcept override;
    // Lovelace only (native tokens are not ada), as "<lovelace>.0"; an answer in a form not known
    // here is a ChainError, never a figure.
    std::string getBalance(const std::string& address) override;
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const std::string& memo) override;
    // The estimate of the send makeTransation would make with these options: its coin selection
    // leaves out `options.avoidOutputs` and takes one output of each list of `spendOneOf`. Reads
    // the memo and those outputs.
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const TransactionOptions& options) override;
    // Returns the transaction id once the indexer took the transaction. The record (signed bytes
    // included, and signedAtHeight, the tip read as it is signed, unset when the tip could not be
    // read) goes to `options.record` and `options.onSigned` before they are posted. A refusal
    // (a 4xx but 408 and 429) is a ChainError in the user's words (the node's text goes to the log
    // only), unless it says a node holds the transaction already (any status) or that its inputs
    // are spent: those, and any other answer (time-out, dropped connection, 5xx, a gateway's, 408,
    // 429, a success without the id), are looked up on the chain: the id when it is mined within
    // the count, a ChainError when paymentState proves it gone, NotYetConfirmed otherwise.
    // Outputs of `options.avoidOutputs` are never spent (one of a held payment's in `spendOneOf`
    // excepted); of each list of `spendOneOf` an unspent output is spent first. SpendsNoHeldOutput
    // (here and from getFeeEstimate with the same options), before anything is signed, handed to
    // onSigned or posted: for the first list i of `spendOneOf` (held() == i) none of whose outputs
    // the indexer lists among the address's unspent outputs at that moment. That held payment is
    // then settled or about to be (what it spent is spent): paymentState says which. A transaction
    // above 16384 bytes is refused before it is handed over. Failures before signing are
    // ChainErrors in the user's words; the indexer's own text is logged.
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;
    // Mined once the indexer shows the transaction on the chain, or an output it spends consumed by
    // its own id (its look-up by hash may trail). Gone once an output it spends was consumed by
    // another transaction that "/txs/<hash>" shows in a block at least "cardano.goneDepth" deep
    // against the "/blocks/latest" height. Pending while another transaction is shown taking an
    // output without that proof (shallow, its look-up trailing, a tip behind its block); unseen
    // otherwise (the indexer shows only the chain). Throws on a failed query or a bad answer.
    PaymentState paymentState(const PaymentRecord& record) override;
    // Posts the signed transaction again. Taken, lost or refused for anything but its inputs:
    // pending. Held already, or refused for its inputs (which the node says of its own
    // transaction too): paymentState decides, mined or gone, else pending. Throws when the
    // record's bytes are missing or are not the transaction its hash names.
    PaymentState repost(const PaymentRecord& record) override;
    // The height of the latest block ("/blocks/latest"), the unit of signedAtHeight and goneDepth.
    std::optional<std::uint64_t> headHeight() override;
    // "cardano.goneDepth".
    std::uint64_t goneDepth() const override;

    // Every page of the address's unspent outputs, in the indexer's order, each with the hash of
    // the reference script it carries (its size is read only for a send).
    std::vector<cardano::Utxo> unspentOutputs(const std::string& address);
    const cardano::FeeParameters& feeParameters();
    BigInt calculateTransactionFee(std::size_t size);
    // The fee ceiling and the shown fee of a send.
    FeeBound sendFeeBound(const TransactionOptions& options) const;
    // Spends the address's unspent outputs less those to avoid, an output of each held payment
    // of `options.spendOneOf` first; pays the memo of `options`.
    cardano::BuiltTransaction buildTransaction(const std::string& masterSeedHex, const std::string& to,
                                               const std::string& amount, const TransactionOptions& options = {});

private:
    // Transaction `hash` as the indexer shows it on the chain; none when not found. Throws on a
    // failed query or an answer for another transaction.
    std::optional<Json> chainTransaction(const std::string& hash) const;
    // The outputs of transaction `hash` with their consumers; none when it is not found.
    Json transactionOutputs(const std::string& hash) const;
    // The height of the latest block, range-checked.
    std::int64_t tipHeight() const;
    // Looks the payment up until it is on the chain (see makeTransation); `goneText` is the
    // failure once it is proven gone. `settleFirst`: ask paymentState before the first look-up.
    std::string awaitOnChain(const PaymentRecord& record, const std::string& goneText, bool settleFirst = false);
    HttpResponse submit(const Bytes& tx) const;
    // The record's signed transaction; throws when missing or not the one its hash names.
    Bytes heldTransaction(const PaymentRecord& record) const;
    // Sets the size of each output's reference script from the indexer's script answer; leaves
    // out the outputs whose script the ledger would charge for by a size the indexer does not
    // give (a native script's) or that no transaction may spend.
    void readReferenceScripts(std::vector<cardano::Utxo>& utxos);
    // Runs a step before signing, its failures in the user's words (the raw text logged).
    template <typename Step>
    auto inUserWords(Step&& step) -> decltype(step());
};

}  // namespace chainlib
