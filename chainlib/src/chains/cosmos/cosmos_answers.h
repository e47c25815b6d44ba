#pragma once
// Reading a Cosmos SDK node's answers: what an answer to a broadcast says of the transaction, an
// account's number and sequence and a balance in each form the node gives them, and what the node
// shows of a payment, each read with the height its answer states.
//
// A payment is let go only on proof read at one height, from a node that can know it. It is mined
// once the chain shows it committed with code 0, failed once committed with another code (its fee
// paid, nothing else moved). It is gone only when another transaction the chain shows took
// its sequence (the search by the "tx.acc_seq" event names that transaction and its height) at
// least `depth` blocks below a height an answer states; or, where no search names one, when the
// block that used its sequence holds another transaction: the account read at heights pinned from
// the one stored at signing (each answer stating the height asked) finds the block at which the
// sequence was used, at least `depth` blocks down, and that block's body says which transaction
// took it. Where the node keeps no state at those heights (pruned), or a block contradicts what the
// state said (it holds no transaction of the account at that sequence), the blocks are read one by
// one from the signing height up instead. A block that holds the payment says it was committed;
// only the block's results (the CometBFT RPC's "block_results", txs_results[i].code) say whether it
// succeeded: without them the payment is unproven, never mined. A look-up by hash that does not
// know the payment, or fails, proves nothing: the height a node states is its state's, and its
// transaction index may lack the payment's block (a node restored from a snapshot, an indexer that
// stalled, one turned off), however deep. No single answer that contradicts another ends a proof.
//
// A used sequence means the signed bytes can never be committed later. Where nothing a node keeps
// says which transaction took it (no index, no state at the heights asked), the payment is
// unproven once `depth` blocks have passed since it was signed, never pending for good.

#include <chainlib/chain.h>
#include <chainlib/chain_settings.h>
#include <chainlib/http_client.h>
#include <chainlib/json.h>

#include "cosmos_tx.h"
#include "utils/known_refusals.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::cosmos {

// The body as JSON; none when it is not.
std::optional<Json> parseBody(const std::string& body);
// "code" 0 (or absent, as proto3 JSON may leave it out): the node accepted the transaction.
bool accepted(const Json& response);
std::string textMember(const Json& object, const char* key);
// The integer "code"; 0 when absent or null, -1 when it is no non-negative integer in range.
std::int64_t codeMember(const Json& object);
bool sameHash(const std::string& a, const std::string& b);
// A whole number the account object holds as a JSON text under `key`; throws ChainException.
std::uint64_t accountNumberField(const Json& account, const char* key);
// The object that holds an account's "account_number" and "sequence", by the account's "@type":
// the account itself (BaseAccount), its "base_account" (ModuleAccount) or its
// "base_vesting_account"."base_account" (continuous, delayed, periodic and permanently locked
// vesting accounts). Throws ChainException for any other type or shape.
const Json& baseAccountOf(const Json& account);

// The height a node states for its answer: the SDK's "x-cosmos-block-height" header, or the
// gRPC gateway's "grpc-metadata-x-cosmos-block-height"; none when absent or not a height.
std::optional<std::uint64_t> statedHeight(const HttpResponse& response);

// What an answer to a broadcast says of the transaction. accepted: taken; held: the node holds
// these very bytes already ("tx already in mempool", "tx already exists in cache", the SDK's code
// 19), read before any status; spent: its sequence is used, which a node answers for the payment's
// own bytes posted twice, so it proves nothing by itself; refused: a known refusal (the node's
// check result with another code, or a 4xx other than 408 and 429); uncertain: anything else.
struct BroadcastVerdict {
    enum Kind { accepted, held, spent, refused, uncertain } kind;
    const KnownRefusal* refusal = nullptr;  // of spent and refused
    std::string log;                        // the node's own words, for the log only
    std::string answeredHash;               // the hash an accepting node named
};
BroadcastVerdict judgeBroadcast(const HttpResponse& response);

// The base account (baseAccountOf) of `address`, at the latest height or pinned to `atHeight`, with
// the height its answer states. Throws ChainException when the node does not answer one, or answers
// one of an unknown type or of another address.
struct AccountRead {
    Json account;
    std::optional<std::uint64_t> height;
};
AccountRead readAccount(const HttpClient& node, const std::string& address,
                        std::optional<std::uint64_t> atHeight = std::nullopt);

// The look-up of a transaction by hash: its committed "tx_response", or none while the node does
// not know it, with the height its answer states. Throws on a failed or unreadable look-up.
struct TxLookUp {
    std::optional<Json> committed;
    std::optional<std::uint64_t> height;
};
TxLookUp lookUpTx(const HttpClient& node, const std::string& hash);

// The balance of `denom` held by `address`, whole base units in canonical digits ("0" when none):
// the node's answer by denomination, or, where the node does not know that road, every page of its
// list of balances (sorted by denomination, so that "factory/..." and "ibc/..." come before
// "ukuji"; at most kBalancePages pages). Throws ChainException on an error answer, an unknown
// shape, an amount that is no whole non-negative number, or a list longer than that.
constexpr int kBalancePages = 50;
std::string readBalance(const HttpClient& node, const std::string& address, const std::string& denom);

// The latest block's height, as the node states it; none when its answer does not say.
std::optional<std::uint64_t> latestHeight(const HttpClient& node);

// The transactions in the block at `height`, in the block's order: each one's hash (SHA-256 of its
// bytes, hex; compare with sameHash) and its signers as its bytes name them (none for bytes that are
// no TxRaw); none when the node does not give that block (below its earliest kept height, not yet
// there) or answers in another shape.
struct BlockTx {
    std::string hash;
    std::optional<std::vector<TxSigner>> signers;
};
std::optional<std::vector<BlockTx>> readBlock(const HttpClient& node, std::uint64_t height);
// The hashes alone.
std::optional<std::vector<std::string>> blockTransactions(const HttpClient& node, std::uint64_t height);

// The result codes of the `count` transactions of the block at `height`, from a CometBFT RPC's
// "/block_results" ("code" a number, digits in a text, or absent for 0); none when the node gives
// none or its answer does not read. Throws ChainException when the answer contradicts the body:
// results of another height, or another number of them.
std::optional<std::vector<std::int64_t>> blockResultCodes(const HttpClient& rpc, std::uint64_t height,
                                                          std::size_t count);

// A committed "tx_response": mined with code 0, failed with another.
PaymentState committedState(const Json& response);

// What the node shows of a held payment (see above), and its own "tx_response" once committed.
// `rpc` is the chain's CometBFT RPC, for the results of a block that holds the payment (none: not
// set). May advance record.proofProgress (the next block the search from the signing height
// reads). Throws when the account cannot be read, or the look-up fails for a record without a
// sequence.
struct Settlement {
    PaymentState state = PaymentState::unseen;
    std::optional<Json> committed;
};
Settlement settle(const HttpClient& node, const HttpClient* rpc, const PaymentRecord& record, std::uint64_t depth,
                  const ChainSettings& settings);

}  // namespace chainlib::cosmos
