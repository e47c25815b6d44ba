#pragma once
// Ethereum JSON-RPC client: builds request envelopes, reads results, raises node errors.
#include <chainlib/chains/evm/evm_types.h>
#include <chainlib/errors.h>
#include <chainlib/json.h>
#include <chainlib/rpc_service.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

namespace evm {

struct FeeHistory {
  std::vector<U256> baseFeePerGas;
  std::vector<std::vector<U256>> reward;
};

struct Receipt {
  std::string transactionHash;
  bool success = false;
};

// What a transaction bids per gas: its fee cap (the gas price of types 0 and 1) and its tip.
struct FeeBid {
  U256 feeCap = 0;
  U256 tip = 0;
};

// Typed Ethereum methods over the signed-token JSON-RPC client.
class EthRpc {
 public:
  // An empty endpoint makes every request fail with a clear text instead of a transport error.
  EthRpc(std::string url, std::string jwtPrivateKey);

  // The "result" member; RPCError from an "error" member.
  Json request(const std::string& method, const Json& params);

  U256 getBalance(const Address& address, const std::string& block = "latest");
  U256 getTransactionCount(const Address& address, const std::string& block = "latest");
  // The count at the block of that number, as the node that has the block states it.
  U256 getTransactionCount(const Address& address, std::uint64_t blockNumber);
  // The newest block the node answering has (eth_blockNumber); ChainError above 2^63.
  std::uint64_t blockNumber();
  U256 estimateGas(const CallRequest& call, const std::string& block = "pending");
  U256 gasPrice();
  // Every reward row holds one value per percentile asked; another shape is refused (ChainError).
  FeeHistory feeHistory(unsigned blockCount, const std::string& newestBlock, const std::vector<double>& percentiles);
  Bytes call(const CallRequest& call, const std::string& block = "latest");
  // The node's answer as it came: a sender names the transaction by the hash of what it signed.
  Json sendRawTransaction(const Bytes& raw);
  // The receipt of a mined transaction; none when the node has none, or answers one without a
  // block (a node that gives receipts of transactions in its pool). A receipt of another
  // transaction, a status other than 0 or 1, or a shape without status or root (pre-Byzantium)
  // is refused (ChainError), never read as this transaction's outcome.
  std::optional<Receipt> getTransactionReceipt(const std::string& hash);
  // Whether the node holds the transaction, mined or waiting (eth_getTransactionByHash).
  bool knowsTransaction(const std::string& hash);
  // What the transaction bids while the node holds it unmined in its pool; none when the node
  // does not hold it or has mined it. ChainError when the answer names no fee.
  std::optional<FeeBid> pooledBid(const std::string& hash);
  // The hash of the transaction from `from` with the lowest nonce at or above `minedNonce` in the
  // node's pending block; none when it holds none there. A node whose "pending" block is the
  // latest lists mined transactions there: their nonces are below the mined count. Reads at
  // most a bounded number of entries.
  std::optional<std::string> pendingTransactionHash(const Address& from, const U256& minedNonce);
  // The hash (lowercase) of the transaction from `from` with `nonce` that the block of that number
  // lists (eth_getBlockByNumber with its transactions); none when it lists none. ChainError when
  // the node does not have the block, names another height, or lists an unreadable, oversized or
  // self-contradicting set (two transactions of the sender at that nonce). `blockHash`, when
  // given, receives the hash the block names for itself (empty when it names none).
  std::optional<std::string> transactionAtNonce(std::uint64_t blockNumber, const Address& from, const U256& nonce,
                                                std::string* blockHash = nullptr);
  // Whether the transaction `hash` succeeded, from the receipts of the block of that number
  // (eth_getBlockReceipts, which needs no transaction index); none when those receipts do not
  // list it. ChainError when the node does not have the block, or answers receipts of another
  // block (another number, or another hash than a non-empty `blockHash`), an unreadable or
  // oversized list, or two receipts of the transaction.
  std::optional<bool> succeededInBlock(std::uint64_t blockNumber, const std::string& blockHash,
                                       const std::string& hash);

  static Json toJson(const CallRequest& call);

 private:
  // A mined receipt's outcome: its status 0 or 1, or, before Byzantium, a state root (succeeded).
  static bool succeeded(const Json& receipt);
  bool hasEndpoint_;
  JsonRpcClient client_;
};

}  // namespace evm
}  // namespace chainlib
