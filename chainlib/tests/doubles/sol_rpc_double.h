#pragma once
// A loopback Solana JSON-RPC node for the Solana tests. Every request must carry a bearer token
// that verifies with the given RSA public key (401 otherwise). Submitted transactions are
// decoded, their Ed25519 signatures verified and their instructions checked against the programs
// the wallet uses; accepted ones change the balances like the real node would.
#include "http_double.h"

#include <chainlib/json.h>

#include "chains/solana/sol_message.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::test {

class SolRpcDouble {
public:
    explicit SolRpcDouble(std::string publicKeyPem);

    std::string url() const { return http_.url() + "/"; }
    HttpDouble& http() { return http_; }

    struct TokenAccount {
        std::string address;
        std::string mint;
        std::string owner;
        std::uint64_t amount = 0;
    };

    void setLamports(const std::string& address, std::uint64_t lamports);
    void addTokenAccount(TokenAccount account);
    // Whether accounts created by a submitted transaction become visible to later queries.
    void setApplySent(bool apply);
    // Lists, in order, token accounts of any mint and owner before the real ones.
    void setStrayTokenAccount(bool stray);
    // Answers getFeeForMessage with a null value, as a node does for a blockhash it no longer knows.
    void setFeeUnknown(bool unknown);
    std::string blockhash() const;
    // How getSignatureStatuses answers for accepted transactions: confirmed after `after` queries
    // (processed before), never (null: unknown to the node), or failed with an instruction error.
    enum class Outcome { confirmed, never, failed };
    void setOutcome(Outcome outcome, int after = 0);

    // How isBlockhashValid answers for the double's blockhash.
    void setBlockhashValid(bool valid);
    // Answers sendTransaction with this reply instead, after taking the transaction as usual
    // (`take`) or without looking at it; none: answer normally.
    void answerSendWith(std::optional<Reply> reply, bool take);

    std::vector<sol::Transaction> sent() const;                  // accepted, in order
    std::vector<std::string> methods() const;                   // every method called, in order
    std::vector<std::string> rejections() const;                // why a submission was refused
    int unauthorised() const;

private:
    Json dispatch(const std::string& method, const Json& params);
    Json sendTransaction(const Json& params);
    void apply(const sol::Transaction& tx);  // throws RpcFailure when an instruction is not sound

    HttpDouble http_;
    std::string publicKeyPem_;
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> lamports_;
    std::vector<TokenAccount> tokenAccounts_;
    std::vector<sol::Transaction> sent_;
    std::vector<std::string> methods_;
    std::vector<std::string> rejections_;
    int unauthorised_ = 0;
    bool applySent_ = true;
    bool stray_ = false;
    bool feeUnknown_ = false;
    Outcome outcome_ = Outcome::confirmed;
    bool blockhashValid_ = true;
    std::optional<Reply> sendReply_;
    bool sendReplyTakes_ = false;
    int confirmAfter_ = 0;
    int statusQueries_ = 0;
};

}  // namespace chainlib::test
