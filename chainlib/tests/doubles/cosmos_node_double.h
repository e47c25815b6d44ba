#pragma once
// A Cosmos SDK node on loopback for the Cosmos family tests: the REST paths under "/cosmos"
// (balances, accounts, broadcast), plus THORChain constants and the Tendermint RPC status on
// request. A broadcast is decoded and checked the way a node's ante handlers would: fee first
// (minimum gas price), then the signature over the rebuilt SignDoc for this node's chain id,
// account number and sequence; then the message types, denominations, gas and memo placement
// that the test expects. Answers have the REST API's shape and codes.
//
// It can also stand where a provider's balancer stands: the chain has heights (every commit is a
// block of its own, whose body is served by height), every read states the height of the node that
// answered it ("x-cosmos-block-height", as the SDK's gRPC gateway passes it on), an account can be
// read at an earlier height, transactions are searched by the "tx.acc_seq" event, and the node that
// answers a kind of read may trail the tip, its transaction index trailing its own state further,
// or stopped; a node restored from a snapshot keeps nothing below its earliest height.
//
// Balances are served as nodes serve them: by denomination, and as a list sorted by denomination
// in pages of 100 linked by "pagination.next_key".

#include "http_double.h"

#include <chainlib/units.h>

#include <functional>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace chainlib::test {

struct CosmosSubmittedTx {
    std::string txRawHex;
    std::string chainIdThatVerifies;  // "" when the signature fits neither this node's id nor the probe id
    std::vector<std::string> messageTypes;
    std::string bodyMemo;
    std::string messageMemo;  // MsgDeposit's memo
    std::string depositAsset;  // "MAYA.CACAO"
    std::string depositSigner;  // account bytes as hex
    std::string coinDenom;
    std::string coinAmount;
    std::string recipient;  // Bech32 (bank) or account bytes hex (THORChain style)
    std::string feeDenom;
    std::string feeAmount;
    std::uint64_t gasLimit = 0;
    std::uint64_t sequence = 0;
    int code = 0;  // what the node answered
    std::string rawLog;
    std::vector<std::string> problems;  // expectations the transaction broke
};

class CosmosNodeDouble {
public:
    struct Expect {
        std::set<std::string> messageTypes;  // allowed type URLs
        std::string denom;                   // coin of the message
        std::string feeDenom;
        std::optional<std::uint64_t> gasLimit;
        std::string depositAsset;  // "THOR.RUNE" / "MAYA.CACAO" when deposits are allowed
    };

    CosmosNodeDouble(std::string chainId, std::string prefix, Expect expect);

    std::string url() const { return http.url(); }

    // How the node writes an account: a plain one, a module account, or each kind of vesting
    // account (the number and sequence nested as the SDK nests them).
    enum class AccountKind { plain, module, continuousVesting, delayedVesting, periodicVesting, permanentLocked };
    void setAccount(const std::string& address, std::uint64_t accountNumber, std::uint64_t sequence,
                    AccountKind kind = AccountKind::plain);
    // The 404 answer of an address the chain has never seen.
    void unknownAccount(const std::string& address);
    // The list as given (any JSON: a hostile node's too); an array is sorted by denomination.
    void setBalances(const std::string& address, const Json& balances);
    // Whether the node knows the road by denomination (older gateways answer it 501).
    bool balanceByDenom = true;

    // Minimum fee (in the expected fee denomination). The rejection reads
    // "insufficient fees; got: <fee> required: <requiredPrefix><minFee><denom>: insufficient fee".
    BigInt minFee = 0;
    std::string requiredPrefix = "12ibc/27394FB092D2ECCD56123C74F36E4C1F926001CEADA9CA97EA622B25F41E5EB2,";
    // Refuse every transaction with this check result (the ante handlers' code, log, codespace).
    struct Refusal {
        int code;
        std::string log;
        std::string codespace = "sdk";
    };
    std::optional<Refusal> refuseWith;
    // Take transactions, then fail them in the block with this result (fee and sequence used):
    // each transaction committed while it is set keeps it, in the look-up, the event search and
    // its block's results.
    std::optional<Refusal> failInBlock;
    // A broken node that executes whatever it is sent, signature or not.
    bool skipSignatureCheck = false;
    // Verify signatures for this id too, to say which id a rejected transaction was signed for.
    std::string probeChainId;

    // Answer every broadcast with this status and body instead (transport-level failures).
    std::optional<Reply> broadcastOverride;
    // Take the transaction as usual, then answer with this instead (an answer lost or garbled
    // after the node took the bytes); given the hash the node computed.
    std::function<Reply(const std::string& hash)> answerAfterTaking;
    // Answer the next transfer (not a fee probe) with this without taking it: it never reached
    // the node.
    void loseNextTransfer(Reply reply);
    // A transaction waiting in the mempool leaves it uncommitted; its sequence is free again.
    void dropFromMempool(const std::string& hash);

    // Accepted transactions wait in the mempool until released: the account's sequence (as its
    // REST query shows it) and the look-up by hash change only at the commit.
    void holdCommits(bool hold);

    // The committed "tx_response" of an accepted transaction is answered at
    // "/cosmos/tx/v1beta1/txs/<hash>"; every other hash of a transaction posted to it is not found
    // (404, gRPC NotFound). A transaction waiting in the mempool and sent again is answered as the
    // SDK answers it (code 19, "tx already exists in cache"); one committed, with the sequence
    // mismatch.

    // The chain starts at height 1000; `advance` adds empty blocks (served up to 4096 of them).
    void advance(std::uint64_t blocks);
    // How far the node that answers a kind of read trails: its state behind the tip, and its
    // transaction index behind its own state. Account reads and the latest block; look-ups by hash
    // and event searches.
    struct Lag {
        std::uint64_t state = 0;
        std::uint64_t index = 0;
    };
    Lag accountLag;
    Lag lookUpLag;
    // Whether answers state their height; whether an account read asked for an earlier height
    // gets it (or the latest state, stating that); whether the event search is passed on (a
    // gateway that does not answers it with searchRefusal: 501, 403, 429).
    bool statesHeight = true;
    bool pinsHeight = true;
    bool eventSearch = true;
    int searchRefusal = 501;
    // A node restored from a snapshot: no block, state or index entry below this height.
    std::uint64_t earliestHeight = 0;
    // A pruned node: no state below this height, its blocks kept.
    std::uint64_t stateKeptFrom = 0;
    // The CometBFT RPC's "/block_results?height=" for the blocks this node keeps, in the shape
    // CometBFT 0.37 writes (a zero "code" left out); a world routes its RPC double here.
    bool servesResults = true;
    Reply blockResults(const RecordedRequest& request);
    // An indexer that stopped: look-ups and searches know nothing committed above this height.
    std::optional<std::uint64_t> indexStoppedAt;
    // A node whose transaction index is turned off answers every look-up and search with this.
    std::optional<Reply> indexOff;
    // The next `count` account reads at the latest height come from a replica `behind` blocks
    // behind the tip (stating its height), though the latest block is read from a current node.
    void staleAccountReads(std::size_t count, std::uint64_t behind);

    std::vector<CosmosSubmittedTx> submitted() const;
    std::vector<CosmosSubmittedTx> executed() const;  // accepted ones (code 0)
    std::size_t broadcasts() const { return submitted().size(); }

    HttpDouble http;

private:
    Reply broadcast(const RecordedRequest& request);
    Reply account(const RecordedRequest& request, const std::string& address);
    Reply search(const RecordedRequest& request);
    Reply latestBlock();
    Reply block(std::uint64_t height);
    Reply balances(const RecordedRequest& request, const std::string& address);
    Reply balanceOf(const RecordedRequest& request, const std::string& address);
    // The highest height the look-up node's index covers.
    std::uint64_t indexedHeight() const;
    // A reply that states `height` when answers do.
    Reply stating(Reply reply, std::uint64_t height) const;

    std::string chainId_;
    std::string prefix_;
    Expect expect_;
    mutable std::mutex mutex_;
    struct Account {
        std::uint64_t number = 0;
        AccountKind kind = AccountKind::plain;
        std::uint64_t sequence = 0;  // committed
        std::uint64_t waiting = 0;   // accepted, not yet committed
        std::vector<std::pair<std::uint64_t, std::uint64_t>> history;  // height, sequence from then on
        std::uint64_t sequenceAt(std::uint64_t height) const;
    };
    struct Committed {
        std::string signer;
        std::uint64_t sequence = 0;
        std::uint64_t height = 0;
        std::string bytes;  // Base64, as a block carries it
        std::optional<Refusal> failure;  // the block's result for it, when it failed
    };
    // Commits a transaction of the mempool in a block of its own and serves that block.
    void commit(const std::string& address, const std::string& hash);
    Reply lookUp(const std::string& hash);

    std::map<std::string, Account> accounts_;
    std::vector<CosmosSubmittedTx> submitted_;
    bool holdCommits_ = false;
    std::vector<std::pair<std::string, std::string>> mempool_;  // signer address, hash
    std::map<std::string, std::uint64_t> sequences_;            // hash: the sequence it takes
    std::map<std::string, std::string> posted_;                 // hash: its bytes in Base64
    std::map<std::string, Json> balances_;                      // address: the list
    std::optional<Reply> lostTransfer_;
    std::size_t staleReads_ = 0;
    std::uint64_t staleBehind_ = 0;
    std::map<std::string, Committed> committed_;
    std::uint64_t height_ = 1000;
};

// The node's "tx_response" answer to a broadcast.
Json cosmosTxResponse(int code, const std::string& hash, const std::string& log, const std::string& codespace = "");

// THORChain constants ("/thorchain/constants") and Midgard's ("/v2/mayachain/constants").
Json cosmosConstants(std::int64_t nativeTransactionFee);
// The Tendermint RPC "/status" answer naming the network.
Json tendermintStatus(const std::string& network);

}  // namespace chainlib::test
