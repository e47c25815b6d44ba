#pragma once
// Chains built on the Cosmos SDK. `Maya` serves CACAO on the Maya chain and is the base of the
// family: MayaToken (MAYA), Thor (RUNE), Kujira (KUJI) and USK. Each object talks to one node's
// Cosmos REST interface, signs on the device in SIGN_MODE_DIRECT and reads its history from the
// maker's REST API.
//
// An object serves one operation at a time (the factory builds a new one per operation); the
// network constants are read at most once within a public operation.

#include <chainlib/chain.h>
#include <chainlib/chains/cosmos/cosmos_specs.h>
#include <chainlib/chains/cosmos/cosmos_types.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

// The named arguments of buildTransactionParameters.
struct CosmosBuildOptions {
    std::optional<std::string> chainId;  // the row's chain id when absent
    std::optional<std::string> fee;      // base units; the chain's own fee lookup when absent
    std::string memo;
    std::optional<std::string> shownFee;  // see TransactionOptions::shownFee
};

// A fee probe that a node accepted. The probe is signed for a chain id that no network has,
// so acceptance means the node cannot be trusted with the real transfer either.
class FeeProbeAccepted : public ChainException {
public:
    FeeProbeAccepted()
        : ChainException("The node accepted a fee probe that it must reject; nothing was sent") {}
};

// A fee the node named that is no whole number of base units: the send stops with it rather
// than falling back to a default fee.
class InvalidNodeFee : public ChainException {
public:
    InvalidNodeFee() : ChainException("Invalid fee: not a whole number") {}
};

class Maya : public BaseChain {
public:
    explicit Maya(ChainContext context, CosmosChains chain = CosmosChains::cacao);
    ~Maya() override;

    const CosmosChainSpecs specs;
    const CosmosChains chain;

    std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override;
    std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys) override;
    SecretBytes getPrivateKeyFromHex(const std::string& privateKeyHex) const;
    ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) override;
    bool validateAddress(const std::string& address) noexcept override;
    // The balance of the row's denomination, by denomination or from every page of the node's list
    // (cosmos_answers.h); "0" when the account holds none. An error answer, an unreadable one, a
    // list longer than is read or an amount that is no whole non-negative number throws.
    std::string getBalance(const std::string& address) override;
    std::vector<TxDetails> getTransactions(const std::string& address,
                                           bool excludeZeroAmount = false) override;
    std::optional<TxDetails> parseApiToTxDetails(const Json& item) override;
    // "NativeTransactionFee" of the row's network constants, in fee base units.
    virtual std::string getNativeTransactionFee();
    // The fee of a send (estimateFee); a failure reads in the user's words, the raw text logged.
    // An amount that is no whole number of base units above zero is refused before any node is
    // asked; Maya and THORChain also take the empty amount (their native fee alone, as a swap's
    // quote asks it).
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const std::string& memo) final;

    virtual cosmos::Message createMessage(ByteView publicKey, const std::string& recipient,
                                          const std::string& amount);
    cosmos::Message createMessageDeposit(ByteView publicKey, const std::string& memo,
                                         const std::string& amount);
    virtual cosmos::SignedTx buildTransactionParameters(const std::string& privateKeyHex,
                                                        const std::string& recipient,
                                                        const std::string& amount,
                                                        TransactionTypes type,
                                                        const CosmosBuildOptions& options = {});
    // Decimal coin text to base units, cut toward zero.
    BigInt toUnitFromToken(const std::string& decimalText) const;
    // Submits a serialised TxRaw; the node's decoded answer on status 200 or 202.
    Json broadcastTx(ByteView txBytes);
    // Returns the hash of the signed bytes (SHA-256, upper-case hex) once the node has accepted
    // them. An amount that is no whole number of base units above zero is refused before anything
    // is asked of a node. The record (hash, sender, sequence, signed bytes, and the latest block height read
    // before signing as signedAtHeight, when the node gave one) goes to options.record and
    // options.onSigned before they are posted. A refusal (the node's check result with a code
    // other than 0, or a 4xx but 408 and 429) is a ChainError in the user's words (its text only
    // logged; cosmos_refusals.h). Any other answer (time-out, dropped connection, 5xx, 408, 429,
    // "tx already exists in cache" or "tx already in mempool" in any letter case and with any
    // status, "account sequence mismatch", a success without a check result) is followed by the
    // transaction look-up ("cosmos.confirmPollIntervalMs", 1000; "cosmos.confirmPollLimitMs",
    // 60000: a count of look-ups): the hash once committed, a ChainError when it was committed as
    // a failure or paymentState proves it gone, NotYetConfirmed otherwise. Failures before
    // signing read in the user's words.
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;
    // Mined once the chain shows it committed with code 0, failed once committed with another code
    // (by the look-up, the event search, or the results of the block that holds it, read from the
    // chain's RPC); gone only on the proof of cosmos_answers.h (another transaction shown taking
    // its sequence "cosmos.goneDepth" blocks deep, by the event search or by the block that used
    // it, each from answers that state their height, or read from the blocks where the node keeps
    // no state there); unseen while its sequence is unused; unproven when it is in a block whose
    // results no node gives, or when its sequence is used, nothing the node keeps shows which
    // transaction took it, and that depth has passed since signing; pending otherwise. A failed
    // look-up by hash does not stop the proof from blocks.
    PaymentState paymentState(const PaymentRecord& record) override;
    // Posts the signed bytes again. Taken, held already or without an answer: pending. Refused
    // (its sequence used, as a rule): mined, failed, gone or unproven as paymentState finds it, else
    // pending.
    // Throws when the record's bytes are missing or are not those its hash names.
    PaymentState repost(const PaymentRecord& record) override;

    // The latest block's height; throws when the node gives none.
    std::optional<std::uint64_t> headHeight() override;
    // "cosmos.goneDepth" in blocks (50 by default).
    std::uint64_t goneDepth() const override;

    // Bech32 address of a compressed public key with the row's prefix.
    std::string addressOf(ByteView publicKey) const;

    // Every request's time limit: "cosmos.timeoutMs" of the settings, 30 seconds by default.
    std::chrono::milliseconds requestTimeout() const;

protected:
    // The fee of a send: the native transaction fee (the arguments are not used). Failures keep
    // their own types, for the send's fallback to tell them apart.
    virtual std::string estimateFee(const std::string& privateKeyHex, const std::string& to,
                                    const std::string& amount, const std::string& memo);
    // The fee ceiling ("cosmos.mayaMaxFee", "cosmos.thorMaxFee", "cosmos.kujiraMaxFee") and the
    // shown fee of a send.
    FeeBound sendFeeBound(const std::optional<std::string>& shownFee) const;
    const HttpClient& nodeClient() const;
    // The chain's CometBFT RPC (specs.rpcUrl); none when it is not set.
    const HttpClient* rpcClient() const;
    // The account bytes of a recipient, which must carry the row's own prefix.
    Bytes recipientAccount(const std::string& recipient) const;
    // Reads the history item's common fields; "events" is not read.
    static TxDetails readHistoryItem(const Json& item);
    // Keeps one operation's network constants; nested operations share the outer one's.
    class OperationScope {
    public:
        explicit OperationScope(Maya& chain);
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        Maya& chain_;
    };

private:
    std::string fetchNativeTransactionFee() const;
    std::chrono::milliseconds msSetting(const std::string& key, std::chrono::milliseconds fallback,
                                        std::chrono::milliseconds most) const;
    HttpResponse postTx(ByteView txBytes) const;
    // Polls for the commit of a transaction whose broadcast answer was lost (see makeTransation).
    std::string awaitCommit(const PaymentRecord& sent);
    // The record's signed transaction; throws when missing or not the one its hash names.
    Bytes heldTransaction(const PaymentRecord& record) const;
    // Runs a step before signing, its failures in the user's words (the raw text logged).
    template <typename Step>
    auto inUserWords(Step&& step) -> decltype(step());
    std::string defaultFee(const std::string& privateKeyHex, const std::string& recipient,
                           const std::string& amount, const std::string& memo);
    Json fetchAccount(const std::string& address) const;

    HttpClient nodeClient_;
    HttpClient rpcClient_;
    int operationDepth_ = 0;
    struct FeeMemo {
        bool done = false;
        std::string value;
        std::exception_ptr error;
    } feeMemo_;
};

class MayaToken : public Maya {
public:
    explicit MayaToken(ChainContext context, CosmosChains chain = CosmosChains::maya)
        : Maya(std::move(context), chain) {}
};

}  // namespace chainlib
