#pragma once
// A loopback Solana JSON-RPC node for the Solana tests. Every request must carry a bearer token
// that verifies with the given RSA public key (401 otherwise). Submitted transactions are
// decoded, their Ed25519 signatures verified and their instructions checked against the programs
// the wallet uses; accepted ones change the balances like the real node would.
//
// It can also stand where a provider's balancer stands: several nodes behind the one address,
// each some slots behind the cluster's tip. A node knows a blockhash once its finalized slot
// reaches the blockhash's slot, for 150 slots after it; it sees a transaction once its own slot
// reaches the one the transaction landed at: in its status cache for the 300 slots from there, and,
// asked to search its history, for as long as its ledger keeps that slot (a node may keep only its
// last slots: getFirstAvailableBlock says where its ledger starts; or have a gap where it jumped
// to a newer snapshot, while it still names its old first block); every answer names the node's
// slot ("context.slot": the finalized one for isBlockhashValid and getLatestBlockhash, the
// processed one otherwise), unless a proxy stamps another node's slot on the statuses. Asked for an
// address's transactions (getSignaturesForAddress, at confirmed or finalized), a node lists those
// its ledger holds up to its slot at that level, newest first, and refuses a minContextSlot it has
// not reached there (-32016, the slot it is at in "data"). Block heights are slots (none is skipped). A batch (a JSON array of
// calls in one request) reaches one node, which answers every call in it, as a balancer hands one
// HTTP request to one node, unless the double splits batches as some proxies do.
#include "http_double.h"

#include <chainlib/json.h>

#include "chains/solana/sol_message.h"

#include <cstdint>
#include <functional>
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
        std::uint8_t state = 1;  // 0 uninitialised, 1 initialised, 2 frozen
    };

    void setLamports(const std::string& address, std::uint64_t lamports);
    void addTokenAccount(TokenAccount account);
    // Whether accounts created by a submitted transaction become visible to later queries.
    void setApplySent(bool apply);
    // Lists, in order, token accounts of any mint and owner before the real ones.
    void setStrayTokenAccount(bool stray);
    // Answers getFeeForMessage with a null value, as a node does for a blockhash it no longer knows.
    void setFeeUnknown(bool unknown);
    // The blockhash the first node hands out now, and the slot a blockhash was handed out at.
    std::string blockhash() const;
    std::uint64_t slotOfBlockhash(const std::string& hash) const;
    // The finalized slot of the first node now.
    std::uint64_t finalizedSlot() const;
    // How getSignatureStatuses answers for accepted transactions: finalized after `after` queries
    // (processed before), never (null: unknown to the node, and listed for no address: the network
    // dropped it), or failed with an instruction error, at processed for `after` queries and then
    // at confirmed (failed) or finalized (failedFinalized). The address listings follow it.
    enum class Outcome { confirmed, never, failed, failedFinalized };
    void setOutcome(Outcome outcome, int after = 0);
    // `count` other transactions that `address` takes part in land now (incoming payments, say).
    void addTransactionsOf(const std::string& address, int count);

    // How isBlockhashValid answers for the double's blockhash.
    void setBlockhashValid(bool valid);
    // Answers sendTransaction with this reply instead, after taking the transaction as usual
    // (`take`) or without looking at it; none: answer normally.
    void answerSendWith(std::optional<Reply> reply, bool take);

    // Nodes behind the address, each the given number of slots behind the tip (one node at the tip
    // unless set). Requests go to the first node unless routed.
    void setNodesBehind(std::vector<std::uint64_t> slotsBehind);
    // How many slots behind its own each node's ledger reaches (0: to the chain's start, as unless
    // set); a node's last entry holds for the nodes after it.
    void setLedgerKeeps(std::vector<std::uint64_t> slots);
    // The nodes that answer the coming requests of `method`, one each in this order; the last one
    // keeps answering after that.
    void route(const std::string& method, std::vector<std::size_t> nodes);
    // The same for batches, whatever calls they hold: each reaches one node.
    void routeBatches(std::vector<std::size_t> nodes);
    // Hands each call of a batch to the node its method is routed to, as a proxy that splits
    // batches across its nodes does; the answers still come back as one array.
    void splitBatches();
    // A proxy that stamps the slot of node `front` on every getSignatureStatuses answer, whichever
    // node (or index trailing it) the statuses come from; none: each node names its own.
    void stampStatusesWith(std::optional<std::size_t> front);
    // The node restarts from a snapshot at its slot now: its ledger holds nothing from where it
    // started to there, while getFirstAvailableBlock answers as before. Its status cache comes with
    // the snapshot.
    void jumpToSnapshot(std::size_t node);
    // Whether the nodes keep transaction history; without it a look-up that asks them to search it
    // is refused with -32011.
    void setHistoryKept(bool kept);
    // Answers each batch with what `reply` makes of the node's honest answer (the array of its
    // answers, in the calls' order); none: answer it as it is.
    void answerBatchesWith(std::function<Reply(Json answers)> reply);
    // Each sendTransaction is posted to these nodes in turn (a gateway that posts again after an
    // upstream time-out) and answered by the last; the first node unless set.
    void postSendsTo(std::vector<std::size_t> nodes);
    // The cluster's tip moves on; `perSend` slots pass while each sendTransaction is answered.
    void advanceSlots(std::uint64_t slots);
    void setSlotsPerSend(std::uint64_t perSend);
    // Every node reaches the tip, and requests reach them as they should again: no routes, no
    // scripted answer to a send or a batch, no split batches, no stamped statuses, no slots passing
    // while a send is answered; the nodes keep their history again, without gaps.
    void catchUp();

    std::vector<sol::Transaction> sent() const;                  // accepted, in order
    std::vector<std::string> methods() const;                   // every method called, in order
    std::vector<std::string> rejections() const;                // why a submission was refused
    int unauthorised() const;

private:
    Json dispatch(const std::string& method, const Json& params, std::size_t node);
    Json sendTransaction(const Json& params, std::size_t node);
    Reply answerBatch(const Json& calls);
    void apply(const sol::Transaction& tx);  // throws RpcFailure when an instruction is not sound
    // Under the lock: the node's processed and finalized slots, the node that answers `method`
    // next, the blockhash a node hands out, and whether a node takes `hash` as a valid blockhash.
    std::uint64_t slotOf(std::size_t node) const;
    std::uint64_t finalizedOf(std::size_t node) const;
    std::uint64_t firstAvailableOf(std::size_t node) const;
    bool ledgerHolds(std::size_t node, std::uint64_t slot) const;
    std::size_t nextNode(const std::string& method);
    std::string blockhashAt(std::uint64_t finalized) const;
    bool validAt(const std::string& hash, std::size_t node) const;
    Json context(std::uint64_t slot) const;
    Json signatureStatus(const std::string& signature, std::size_t node, bool history, int query) const;
    Json signaturesFor(const Json& params, std::size_t node) const;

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
    std::uint64_t tip_;
    std::uint64_t slotsPerSend_ = 0;
    std::vector<std::uint64_t> behind_{0};
    std::vector<std::uint64_t> ledgerKeeps_{0};
    std::map<std::string, std::vector<std::size_t>> routes_;
    std::vector<std::size_t> sendNodes_{0};
    std::function<Reply(Json)> batchReply_;
    bool splitBatches_ = false;
    bool historyKept_ = true;
    std::map<std::size_t, std::uint64_t> gapEnds_;  // node: the first slot its ledger holds after its gap
    mutable std::map<std::string, std::uint64_t> blockhashes_;  // handed out: the slot of each
    std::map<std::string, std::uint64_t> landed_;               // signature: the slot it landed at
    struct Other {
        std::string address, signature;
        std::uint64_t slot;
    };
    std::vector<Other> others_;  // transactions of addresses other than the wallet's sends
    std::optional<std::size_t> stampFrom_;
};

}  // namespace chainlib::test
