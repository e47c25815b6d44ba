#pragma once
// Solana (SOL) and the PELKO SPL token. Ed25519 keys from SLIP-10; the JSON-RPC node is reached
// through the signed-token transport with the factory's credential.
//
// Settings read from ChainSettings::values:
//   "solana.rpcUrl"     the Solana JSON-RPC endpoint
//   "solana.pelkoMint"  the PELKO mint address (Base58)
//   "solana.maxFeeLamports"  ceiling on the fee the node names (1000000)
//   "solana.confirmPollIntervalMs" (1000), "solana.confirmPollLimitMs" (60000)  confirmation wait

#include <chainlib/chain.h>
#include <chainlib/chains/solana/sol_types.h>
#include <chainlib/rpc_service.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

namespace sol {
struct Transaction;
}

enum class SolTokens { solana, pelko };
// "SolTokens.pelko"
std::string toString(SolTokens token);

struct SolTokenSpecs {
    std::string rpcUrl;
    APIParams apiParams;
    std::string mint;  // empty for SOL
    std::string derivationPath;

    static SolTokenSpecs tokenSpecs(SolTokens token, const ChainSettings& settings);
};

// A transfer ready to sign: the message and the key that pays for and signs it.
struct SolUnsignedTransaction {
    sol::Message message;
    sol::PublicKey feePayer;
    // The finalized slot at which the node named the message's blockhash, when it said: a node
    // whose finalized slot is below it does not know the blockhash yet.
    std::optional<std::uint64_t> blockhashSlot;
};

// An answer's value with the slot it was read at (its "context.slot"), when the node named one.
struct SolSlotRead {
    Json value;
    std::optional<std::uint64_t> slot;
};

class Solana : public BaseChain {
public:
    explicit Solana(ChainContext context, SolTokens token = SolTokens::solana);

    const SolTokenSpecs specs;
    const SolTokens token;

    std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override;
    std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys) override;
    // The 32-byte seed of a 64-byte key pair whose second half is the seed's public key.
    SecretBytes getPrivateKeyFromHex(const std::string& privateKeyHex) const;
    ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) override;
    bool validateAddress(const std::string& address) noexcept override;
    std::string getBalance(const std::string& address) override;
    // Builds the transfer exactly as a send would and asks the node its fee; sends nothing.
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const std::string& memo) override;
    // memo and type are accepted and not used. Fills options.record (signature, sender,
    // blockhash, signed bytes) and hands it to options.onSigned before the broadcast. Returns the
    // signature once the network reports it confirmed (or finalized) without error within the
    // wait; a status with an error is a ChainError naming the signature; a blockhash proven
    // expired with the signature unseen (see paymentState; the node that showed the expiry also at
    // or past the slot the blockhash came from) is a ChainError (nothing was taken); a wait that
    // runs out is NotYetConfirmed with the signature (it may still land). Only a refusal on the
    // list (or a 4xx other than 408 and 429) fails the broadcast, in the user's words, the node's
    // own text only logged; any other answer is waited for like an accepted one, "already
    // processed" and "Blockhash not found" included.
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;
    // Mined once confirmed (with or without an error); gone when the record's blockhash was seen
    // expired at the finalized level and a signature look-up read at that slot or later (its
    // context slot) does not know the signature: a look-up from a node behind the one that showed
    // the expiry proves nothing. Pending otherwise.
    PaymentState paymentState(const PaymentRecord& record) override;
    // Posts the record's signed bytes again: pending unless the node refuses them (or does not
    // know their blockhash) and the signature's status then shows the payment mined, or the
    // proof of paymentState shows it gone.
    PaymentState repost(const PaymentRecord& record) override;

    virtual SolUnsignedTransaction buildTransactionParameters(const std::string& privateKeyHex,
                                                              const std::string& to,
                                                              const std::string& amount);

protected:
    JsonRpcClient& rpc() { return rpc_; }
    // The latest blockhash at the finalized level, with the slot the node read it at.
    struct RecentBlockhash {
        std::string blockhash;
        std::optional<std::uint64_t> slot;
    };
    RecentBlockhash latestBlockhash();
    // Signs and sends as Base58 with preflight on; returns the node's signature text.
    std::string sendSigned(const sol::Message& message, const SecretBytes& seed,
                           const sol::PublicKey& signer);
    static sol::PublicKey addressOfSeed(const SecretBytes& seed);
    // Broadcasts a signed transaction; the node's answer is not trusted for its signature.
    void broadcast(const sol::Transaction& tx);
    // Posts serialised signed bytes whose first signature is `signature`, preflight on.
    void post(const Bytes& serialized, const std::string& signature);
    // The signature's status (null: unseen); `expired` when `blockhash` (when given) was seen
    // expired at finalized, by a node at or past `blockhashSlot` when that is known, and a look-up
    // read at or past that slot does not know the signature.
    struct SolLookUp {
        Json status;
        bool expired = false;
    };
    SolLookUp lookUp(const std::string& signature, const std::string& blockhash,
                     std::optional<std::uint64_t> blockhashSlot = std::nullopt);
    // Polls lookUp until the signature is confirmed or finalized, or proven expired unseen.
    std::string awaitConfirmation(const std::string& signature, const std::string& blockhash = "",
                                  std::optional<std::uint64_t> blockhashSlot = std::nullopt);
    // The signature's status (searching the history): null when the node has not seen it.
    SolSlotRead signatureStatus(const std::string& signature);
    // The finalized slot at which the node showed the blockhash no longer valid; none while it is
    // valid, or when the node named no slot for its answer.
    std::optional<std::uint64_t> blockhashExpiredAt(const std::string& blockhash);

private:
    JsonRpcClient rpc_;
};

class PelkoSPL : public Solana {
public:
    explicit PelkoSPL(ChainContext context);

    // The mint from "solana.pelkoMint"; throws ChainError("Invalid PELKO mint address") when it
    // is unset or invalid, so keys and addresses work without it.
    const sol::PublicKey& mintAddress() const;

    std::string getBalance(const std::string& address) override;
    // One version-0 transaction: the recipient's associated token account is created
    // idempotently when the node reports none, then the token transfer.
    SolUnsignedTransaction buildTransactionParameters(const std::string& privateKeyHex,
                                                      const std::string& to,
                                                      const std::string& amount) override;
    // Creates the owner's associated token account for the mint (idempotently, so an existing
    // one is no failure) and returns its address; does not wait for confirmation.
    std::string createTokenAccount(const std::string& privateKeyHex, const std::string& owner);

    // The token accounts of `owner` for the mint as the node lists them: address and amount.
    struct TokenAccount {
        sol::PublicKey address;
        std::uint64_t amount = 0;
    };
    std::vector<TokenAccount> tokenAccounts(const sol::PublicKey& owner);

private:
    std::optional<sol::PublicKey> mint_;
};

}  // namespace chainlib
