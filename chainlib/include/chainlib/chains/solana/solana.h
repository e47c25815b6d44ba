#pragma once
// Solana (SOL) and the PELKO SPL token. Ed25519 keys from SLIP-10; the JSON-RPC node is reached
// through the signed-token transport with the factory's credential.
//
// Settings read from ChainSettings::values:
//   "solana.rpcUrl"     the Solana JSON-RPC endpoint
//   "solana.pelkoMint"  the PELKO mint address (Base58)
//   "solana.maxFeeLamports"  ceiling on the fee the node names (1000000)
//   "solana.confirmPollIntervalMs" (1000), "solana.confirmPollLimitMs" (60000)  confirmation wait
//   "solana.goneDepth" (1500)  slots past the slot of a held payment's blockhash before the user is
//                      offered a way forward from it: a blockhash lives 150 blocks, and 1500 slots
//                      hold them unless nine slots in ten are skipped
//   "solana.statusCacheSlots" (300)  how many slots past a payment's blockhash a node's status
//                      cache still answers for it. The cache keeps every active slot and the last
//                      300 rooted ones (MAX_RECENT_BLOCKHASHES); a payment lands after its
//                      blockhash's slot, so a look-up read at most 300 slots past that slot finds it
//                      there whatever the node's ledger holds. The blockhash's 150 blocks of
//                      validity lie inside that span. A larger span lets a landed payment read gone.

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
    // The finalized slot at which the node named the message's blockhash (its answer's context
    // slot): a node whose finalized slot is below it does not know the blockhash yet. And the last
    // block height at which the blockhash is valid, as the node gave it.
    std::uint64_t blockhashSlot = 0;
    std::uint64_t lastValidBlockHeight = 0;
};

// An answer's value with the slot it was read at (its "context.slot"), when the node named one.
struct SolSlotRead {
    Json value;
    std::optional<std::uint64_t> slot;
    // Whether the node searched its history too (a node without history answers from its status
    // cache alone).
    bool historySearched = true;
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
    // Builds the transfer exactly as a send would and asks the node its fee; sends nothing. An
    // amount that is not a whole number of base units above zero is a ChainError before anything
    // is asked of the node (so is one in makeTransation).
    std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount, const std::string& memo) override;
    // memo and type are accepted and not used. Fills options.record (signature, sender,
    // blockhash, the blockhash's slot as signedAtHeight, its lastValidBlockHeight, signed bytes)
    // and hands it to options.onSigned before the broadcast. Returns the signature once the network
    // reports it confirmed (or finalized) without error within the wait; an error at confirmed or
    // finalized is a ChainError naming the signature (one at processed is waited on: the block may
    // be skipped and the transaction land in another); a payment proven gone (see paymentState) is
    // a ChainError (nothing was taken); a wait that runs out is NotYetConfirmed with the signature
    // (it may still land). The send and paymentState read every answer alike. Only a refusal on the list (or a 4xx other than 408 and 429) fails the broadcast, in
    // the user's words, the node's own text only logged; any other answer is waited for like an
    // accepted one, "already processed" and "Blockhash not found" included, in whatever form or
    // status they come (a gateway's plain text too).
    std::string makeTransation(const std::string& privateKeyHex, const std::string& to,
                               const std::string& amount,
                               const TransactionOptions& options = {}) override;
    // Mined once confirmed (or finalized) without an error, failed once confirmed with one (an
    // error at processed is pending). Gone only on proof from a node's status cache, each answer
    // read by its own slot (never by which node gave it: a proxy may hand two requests, or two
    // parts of one batch, to two nodes): the record's blockhash expired at the finalized level,
    // read at or past the blockhash's slot (signedAtHeight), and the signature unseen, searching
    // the history, by a look-up whose context slot is at or past that expiry's and no more than
    // "solana.statusCacheSlots" past the blockhash's slot; and, since one answer's slot may be a
    // stamp over older data, borne out by the fee payer's (record.from) transactions at
    // finalized, listed by a node that has reached the expiry's slot (minContextSlot), reaching
    // back to the blockhash's slot without the payment (listed, its entry is read as its status).
    // A null read later proves nothing, whatever the node says of its ledger (a ledger can start
    // late, or have a gap where a node jumped to a newer snapshot, while it names an early first
    // block). A node without history (-32011) is asked again without it: a null from it never
    // proves anything. A record without its blockhash, its slot, its last valid height (an older
    // one, whose signedAtHeight is a later slot the app read) or its sender is never gone. Held
    // but unconfirmed: pending; no status: unseen.
    PaymentState paymentState(const PaymentRecord& record) override;
    // Posts the record's signed bytes again: pending unless the node refuses them (or does not
    // know their blockhash) and the signature's status then shows the payment mined or failed, or
    // the proof of paymentState shows it gone.
    PaymentState repost(const PaymentRecord& record) override;
    // The finalized slot (the unit of signedAtHeight).
    std::optional<std::uint64_t> headHeight() override;
    // "solana.goneDepth", in slots.
    std::uint64_t goneDepth() const override;
    // "solana.statusCacheSlots".
    std::uint64_t statusCacheSlots() const;

    virtual SolUnsignedTransaction buildTransactionParameters(const std::string& privateKeyHex,
                                                              const std::string& to,
                                                              const std::string& amount);

protected:
    JsonRpcClient& rpc() { return rpc_; }
    // The latest blockhash at the finalized level, with the slot the node read it at and its last
    // valid block height; an answer without either is refused.
    struct RecentBlockhash {
        std::string blockhash;
        std::uint64_t slot = 0;
        std::uint64_t lastValidBlockHeight = 0;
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
    // The record's signature status (null: unseen); `expired` when it is proven gone as
    // paymentState says.
    struct SolLookUp {
        Json status;
        bool expired = false;
    };
    SolLookUp lookUp(const PaymentRecord& record);
    // Polls lookUp until the signature is confirmed or finalized, or proven expired unseen.
    std::string awaitConfirmation(const PaymentRecord& record);
    // The signature's status, searching the history (asked again without it of a node that keeps
    // none, -32011): null when the node has not seen it.
    SolSlotRead signatureStatus(const std::string& signature);
    // The fee payer's latest transactions (at most 100, newest first) at the finalized level, from
    // a node whose finalized slot has reached minContextSlot: each entry as the node gives it, with
    // its signature, slot and err.
    std::vector<Json> payerSignatures(const sol::PublicKey& payer, std::uint64_t minContextSlot);
    // Whether the blockhash is valid at the finalized level, and the slot that was read at.
    struct BlockhashValidity {
        bool valid = true;
        std::optional<std::uint64_t> readAt;
    };
    BlockhashValidity blockhashValidity(const std::string& blockhash);

private:
    JsonRpcClient rpc_;
};

class PelkoSPL : public Solana {
public:
    explicit PelkoSPL(ChainContext context);

    // The mint from "solana.pelkoMint"; throws ChainError("Invalid PELKO mint address") when it
    // is unset or invalid, so keys and addresses work without it.
    const sol::PublicKey& mintAddress() const;

    // The sum of the owner's accounts for the mint (a node may list several, in no set order).
    std::string getBalance(const std::string& address) override;
    // One version-0 transaction: the recipient's associated token account is created
    // idempotently when the node reports no open account of the recipient for the mint (its
    // associated one is preferred), then the token transfer from one account of the sender that
    // holds the whole amount (the associated one when it does, else the fullest); a ChainError
    // before anything is signed when none does.
    SolUnsignedTransaction buildTransactionParameters(const std::string& privateKeyHex,
                                                      const std::string& to,
                                                      const std::string& amount) override;
    // Creates the owner's associated token account for the mint (idempotently, so an existing
    // one is no failure) and returns its address; does not wait for confirmation.
    std::string createTokenAccount(const std::string& privateKeyHex, const std::string& owner);

    // The initialised token accounts of `owner` for the mint as the node lists them: address,
    // amount and whether the mint froze it. Entries of another owner or mint are passed over; an
    // entry in an unknown form (another encoding, another token program) is a ChainError.
    struct TokenAccount {
        sol::PublicKey address;
        std::uint64_t amount = 0;
        bool frozen = false;
    };
    std::vector<TokenAccount> tokenAccounts(const sol::PublicKey& owner);

private:
    std::optional<sol::PublicKey> mint_;
};

}  // namespace chainlib
