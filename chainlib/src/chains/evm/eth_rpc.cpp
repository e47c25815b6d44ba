/*
 * Sends Ethereum JSON-RPC calls and turns the node's loosely typed answers into numbers, receipts
 * and hashes. The calls pass through request(), and the answers then go through the small readers
 * at the top, which throw on a wrong type instead of falling back to a default. "The node has
 * none" is kept apart from "the answer makes no sense": the first is an empty optional or false,
 * the second an exception. The search of the pending block is the lenient exception, skipping
 * entries it cannot read. transactionAtNonce and succeededInBlock form a pair: the block hash and
 * transaction hash from the first are what the second checks receipts against.
 */
#include "chains/evm/eth_rpc.h"

#include "chains/evm/utils/evm_address.h"

#include <chainlib/encoding.h>

#include <cctype>

namespace chainlib::evm {
namespace {

// Checks the type before get(), so that a null, a bare number or an object ends in a ChainError
// naming the value rather than in a JSON library exception. `what` serves only that message.
std::string quantityText(const Json& v, const char* what) {
  if (!v.is_string()) throw ChainError(std::string("Unexpected ") + what + " in the node's answer");
  return v.get<std::string>();
}

U256 quantity(const Json& v, const char* what) { return fromQuantity(quantityText(v, what)); }

// A block number: far above any chain's height is no answer.
std::uint64_t blockHeight(const Json& v, const char* what) {
  // The bound is tested on the 256-bit value, before the narrowing cast, which would otherwise
  // drop the high bits and yield a believable small height. 2^63 - 1 still passes; 2^63 does not.
  const U256 n = quantity(v, what);
  if (n >= (U256(1) << 63)) throw ChainError(std::string("Unexpected ") + what + " in the node's answer");
  return static_cast<std::uint64_t>(n);
}

// The most transactions read from one block: far above what any of these networks puts in one.
constexpr std::size_t kMaxBlockTransactions = 50000;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char holds for bytes above 127 where char is signed.
std::string loweredText(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// 66 characters are "0x" and the 64 digits of a 32-byte hash. The prefix test takes a small x
// only, so callers lower the text first.
bool isTransactionHash(const std::string& hash) {
  return hash.size() == 66 && hash.rfind("0x", 0) == 0 && isHex(hash.substr(2));
}

}  // namespace

// Members that are unset, zero or empty are left out, not sent as null or "0x0". No gas or fee
// member is written either, so a call with value 0 and no data carries at most from and to.
Json EthRpc::toJson(const CallRequest& call) {
  Json j = Json::object();
  if (call.from) j["from"] = checksumAddress(*call.from);
  if (call.to) j["to"] = checksumAddress(*call.to);
  if (call.value != 0) j["value"] = toQuantity(call.value);
  if (!call.data.empty()) j["data"] = toPrefixedHex(call.data);
  return j;
}

// hasEndpoint_ is declared before client_ and so is initialised first. With the members the other
// way round, url.empty() would look at a string already moved into the client.
EthRpc::EthRpc(std::string url, std::string jwtPrivateKey)
    : hasEndpoint_(!url.empty()),
      client_(std::make_shared<const RPCHttpService>(std::move(url), std::move(jwtPrivateKey))) {}

Json EthRpc::request(const std::string& method, const Json& params) {
  if (!hasEndpoint_) throw ChainError("No JSON-RPC endpoint is set for this network");
  return client_.request(method, params);
}

U256 EthRpc::getBalance(const Address& address, const std::string& block) {
  return quantity(request("eth_getBalance", {checksumAddress(address), block}), "balance");
}

U256 EthRpc::getTransactionCount(const Address& address, const std::string& block) {
  return quantity(request("eth_getTransactionCount", {checksumAddress(address), block}), "nonce");
}

U256 EthRpc::getTransactionCount(const Address& address, std::uint64_t blockNumber) {
  // A block given by number travels in the same parameter as a tag such as "latest", written as a
  // quantity.
  return getTransactionCount(address, toQuantity(U256(blockNumber)));
}

std::uint64_t EthRpc::blockNumber() { return blockHeight(request("eth_blockNumber", Json::array()), "block number"); }

U256 EthRpc::estimateGas(const CallRequest& call, const std::string& block) {
  return quantity(request("eth_estimateGas", {toJson(call), block}), "gas estimate");
}

U256 EthRpc::gasPrice() { return quantity(request("eth_gasPrice", Json::array()), "gas price"); }

FeeHistory EthRpc::feeHistory(unsigned blockCount, const std::string& newestBlock,
                              const std::vector<double>& percentiles) {
  Json r = request("eth_feeHistory", {toQuantity(blockCount), newestBlock, percentiles});
  // A missing or null member leaves its vector empty without an error, and the lengths are not
  // compared with blockCount. Callers must look at the sizes before they index.
  FeeHistory h;
  if (!r.is_object()) throw ChainError("Unexpected fee history in the node's answer");
  const auto unexpected = [] { return ChainError("Unexpected fee history in the node's answer"); };
  if (auto b = r.find("baseFeePerGas"); b != r.end() && !b->is_null()) {
    if (!b->is_array()) throw unexpected();
    for (const auto& v : *b) h.baseFeePerGas.push_back(quantity(v, "base fee"));
  }
  // With percentiles 10 and 50 asked, a row of two values is kept in that order, while a row of
  // one or three fails the whole answer.
  if (auto rw = r.find("reward"); rw != r.end() && !rw->is_null()) {
    if (!rw->is_array()) throw unexpected();
    for (const auto& row : *rw) {
      // One value per percentile asked: any other row would be read at the wrong percentile.
      if (!row.is_array() || row.size() != percentiles.size()) throw unexpected();
      std::vector<U256> values;
      for (const auto& v : row) values.push_back(quantity(v, "reward"));
      h.reward.push_back(std::move(values));
    }
  }
  return h;
}

Bytes EthRpc::call(const CallRequest& c, const std::string& block) {
  return fromHex(quantityText(request("eth_call", {toJson(c), block}), "call result"));
}

Json EthRpc::sendRawTransaction(const Bytes& raw) {
  return request("eth_sendRawTransaction", {toPrefixedHex(raw)});
}

// The hash is compared before the block is looked at, so a foreign receipt is an error even when
// it has no block. A null blockNumber means not mined yet and gives none, but an absent
// blockNumber is a malformed answer and throws.
std::optional<Receipt> EthRpc::getTransactionReceipt(const std::string& hash) {
  Json r = request("eth_getTransactionReceipt", {hash});
  if (r.is_null()) return std::nullopt;
  const auto unexpected = [] { return ChainError("Unexpected receipt in the node's answer"); };
  if (!r.is_object()) throw unexpected();
  const auto named = r.find("transactionHash");
  if (named == r.end() || !named->is_string() || loweredText(named->get<std::string>()) != loweredText(hash))
    throw ChainError("The node answered with the receipt of another transaction");
  const auto block = r.find("blockNumber");
  if (block == r.end()) throw unexpected();
  // A node that answers receipts for transactions in its pool gives them no block yet.
  if (block->is_null()) return std::nullopt;
  // Called for its check alone: the height is thrown away, but an unreadable one must not pass as
  // proof of being mined.
  blockHeight(*block, "receipt block");
  Receipt receipt;
  // Kept in the letter case the node used; only the comparison above works on lowered text.
  receipt.transactionHash = named->get<std::string>();
  receipt.success = succeeded(r);
  return receipt;
}

bool EthRpc::succeeded(const Json& r) {
  const auto unexpected = [] { return ChainError("Unexpected receipt in the node's answer"); };
  const auto status = r.find("status");
  if (status == r.end() || status->is_null()) {
    // Before Byzantium a receipt carried the state root instead: mined, as the node reports.
    const auto root = r.find("root");
    if (root == r.end() || !root->is_string()) throw unexpected();
    return true;
  }
  // The status decides whenever it is present, even beside a root: "0x1" gives true, "0x0" false,
  // and "0x2" throws.
  const U256 code = quantity(*status, "status");
  if (code > 1) throw unexpected();
  return code == 1;
}

std::optional<bool> EthRpc::succeededInBlock(std::uint64_t number, const std::string& blockHash,
                                             const std::string& hash) {
  const Json receipts = request("eth_getBlockReceipts", {toQuantity(U256(number))});
  if (receipts.is_null()) throw ChainError("The node does not have the block");
  if (!receipts.is_array() || receipts.size() > kMaxBlockTransactions)
    throw ChainError("Unexpected receipts in the node's answer");
  const std::string wanted = loweredText(hash);
  std::optional<bool> found;
  for (const auto& r : receipts) {
    if (!r.is_object()) throw ChainError("Unexpected receipt in the node's answer");
    const auto named = r.find("transactionHash");
    // An entry without a readable hash is passed over like one for another transaction, so it can
    // lead to an empty result but never to an outcome.
    if (named == r.end() || !named->is_string() || loweredText(named->get<std::string>()) != wanted) continue;
    // The receipts of one block, the very one whose body listed the transaction.
    const auto block = r.find("blockNumber");
    if (block == r.end() || block->is_null() || blockHeight(*block, "receipt block") != number)
      throw ChainError("The node answered with the receipts of another block");
    // The block is asked for by number, and a reorganisation may put another block at that height
    // between two calls; the hash exposes that. blockHash is compared as given, so it must be
    // lower case, as transactionAtNonce delivers it.
    if (!blockHash.empty()) {
      const auto named = r.find("blockHash");
      if (named == r.end() || !named->is_string() || loweredText(named->get<std::string>()) != blockHash)
        throw ChainError("The node answered with the receipts of another block");
    }
    // The loop runs on after a match so that a second receipt for the same hash is noticed instead
    // of the first one winning.
    if (found) throw ChainError("Unexpected receipts in the node's answer");
    found = succeeded(r);
  }
  return found;
}

bool EthRpc::knowsTransaction(const std::string& hash) {
  const Json r = request("eth_getTransactionByHash", {hash});
  if (r.is_null()) return false;
  if (!r.is_object()) throw ChainError("Unexpected transaction in the node's answer");
  return true;
}

std::optional<FeeBid> EthRpc::pooledBid(const std::string& hash) {
  const Json r = request("eth_getTransactionByHash", {hash});
  if (r.is_null()) return std::nullopt;
  if (!r.is_object()) throw ChainError("Unexpected transaction in the node's answer");
  // An absent blockNumber counts as unmined, just like a null one.
  if (const auto block = r.find("blockNumber"); block != r.end() && !block->is_null()) return std::nullopt;
  const auto field = [&](const char* key) -> std::optional<U256> {
    const auto it = r.find(key);
    if (it == r.end() || it->is_null()) return std::nullopt;
    return quantity(*it, "fee");
  };
  const auto cap = field("maxFeePerGas");
  const auto tip = field("maxPriorityFeePerGas");
  // The pair is read first because a node may also state a gasPrice for a transaction that has
  // both fields. With a gas price alone, say 5, the bid is cap 5 and tip 5, since such a
  // transaction offers its whole price.
  if (cap && tip) return FeeBid{*cap, *tip};
  if (const auto price = field("gasPrice")) return FeeBid{*price, *price};
  throw ChainError("Unexpected transaction in the node's answer");
}

std::optional<std::string> EthRpc::pendingTransactionHash(const Address& from, const U256& minedNonce) {
  constexpr std::size_t kMaxEntries = 20000;
  Json block = request("eth_getBlockByNumber", {"pending", true});
  if (!block.is_object()) return std::nullopt;
  auto txs = block.find("transactions");
  if (txs == block.end() || !txs->is_array()) return std::nullopt;
  const std::string sender = "0x" + toHex(ByteView(from.data(), from.size()));
  std::optional<std::string> found;
  U256 foundNonce = 0;
  std::size_t seen = 0;
  for (const auto& tx : *txs) {
    // Counts every entry, readable or not, so the bound limits the work and not just the matches.
    if (++seen > kMaxEntries) break;
    if (!tx.is_object()) continue;
    auto f = tx.find("from");
    auto h = tx.find("hash");
    auto n = tx.find("nonce");
    if (f == tx.end() || h == tx.end() || n == tx.end() || !f->is_string() || !h->is_string() || !n->is_string())
      continue;
    if (loweredText(f->get<std::string>()) != sender) continue;
    U256 nonce;
    try {
      nonce = fromQuantity(n->get<std::string>());
    } catch (const std::exception&) {
      continue;
    }
    // `found` must be tested before foundNonce, whose starting 0 would otherwise reject every
    // nonce. With minedNonce 7 and nonces 9, 6, 7, 8 in the block, 9 is taken, 6 skipped, 7
    // replaces 9, and 8 is skipped.
    if (nonce < minedNonce || (found && nonce >= foundNonce)) continue;
    std::string hash = loweredText(h->get<std::string>());
    // Checked before the assignment, so an entry with a malformed hash cannot displace a good one
    // found earlier.
    if (!isTransactionHash(hash)) continue;
    found = hash;
    foundNonce = nonce;
  }
  return found;
}

std::optional<std::string> EthRpc::transactionAtNonce(std::uint64_t number, const Address& from, const U256& nonce,
                                                       std::string* blockHash) {
  // Strict where pendingTransactionHash is lenient: here an empty result states that the block
  // lists no such transaction, so a bad entry from this sender must throw rather than be skipped.
  const Json block = request("eth_getBlockByNumber", {toQuantity(U256(number)), true});
  if (!block.is_object()) throw ChainError("The node does not have the block");
  const auto stated = block.find("number");
  if (stated == block.end() || blockHeight(*stated, "block number") != number)
    throw ChainError("The node answered with a block of another height");
  if (blockHash) {
    // Cleared first, so a caller's old value cannot survive when the block names no hash. The
    // empty text then makes succeededInBlock leave out its hash comparison.
    blockHash->clear();
    const auto own = block.find("hash");
    if (own != block.end() && !own->is_null()) {
      if (!own->is_string() || !isTransactionHash(loweredText(own->get<std::string>())))
        throw ChainError("Unexpected block hash in the node's answer");
      *blockHash = loweredText(own->get<std::string>());
    }
  }
  const auto txs = block.find("transactions");
  if (txs == block.end() || !txs->is_array() || txs->size() > kMaxBlockTransactions)
    throw ChainError("Unexpected transactions in the node's block");
  const std::string sender = "0x" + toHex(ByteView(from.data(), from.size()));
  std::optional<std::string> found;
  for (const auto& tx : *txs) {
    if (!tx.is_object()) throw ChainError("Unexpected transaction in the node's block");
    const auto f = tx.find("from");
    if (f == tx.end() || !f->is_string() || loweredText(f->get<std::string>()) != sender) continue;
    const auto n = tx.find("nonce");
    const auto h = tx.find("hash");
    if (n == tx.end() || h == tx.end() || !h->is_string()) throw ChainError("Unexpected transaction in the node's block");
    if (quantity(*n, "nonce") != nonce) continue;
    std::string hash = loweredText(h->get<std::string>());
    // `found` already set means a second transaction of this sender at this nonce, which no valid
    // block can contain; the whole answer is refused.
    if (!isTransactionHash(hash) || found) throw ChainError("Unexpected transaction in the node's block");
    found = std::move(hash);
  }
  return found;
}

}  // namespace chainlib::evm
