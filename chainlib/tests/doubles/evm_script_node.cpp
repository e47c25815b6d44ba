/*
 * Answers a small set of JSON-RPC methods from state under one mutex, so a swap can be priced,
 * sent and confirmed with no chain behind it. The raw transaction is not decoded: the call last
 * given to eth_estimateGas is taken for the one being sent, so each send must follow its own
 * estimate. That call's selector decides whether it succeeds, reverts or stays without a receipt.
 * The counts of mined and sent transactions supply the head, the nonces and the block of each
 * receipt.
 */
#include "doubles/evm_script_node.h"

#include "chains/evm/utils/abi.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <cstdio>

namespace chainlib::test {
namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Callers may name the payload "data" or "input". Lower case matters because selectors are
// compared as text with the lower-case output of selectorOf().
EvmScriptNode::Call callOf(const Json& p) {
  return {lower(p.value("to", "")), lower(p.value("data", p.value("input", "0x")))};
}

}  // namespace

std::string EvmScriptNode::selectorOf(const std::string& signature) {
  return "0x" + toHex(evm::abi::selector(signature));
}

std::string EvmScriptNode::word(unsigned long long value) {
  // Sixty-four digits and the closing NUL; word(255) is 62 zeros and then "ff".
  char buf[65];
  std::snprintf(buf, sizeof buf, "%064llx", value);
  return buf;
}

EvmScriptNode::EvmScriptNode() {
  http_.jsonRpc("/", {
      {"eth_chainId", [](const Json&) { return Json("0x1"); }},
      {"eth_blockNumber", [this](const Json&) {
         std::lock_guard l(m_);
         char buf[32];
         // 0x10 at the start, 0x12 after two mined transactions.
         std::snprintf(buf, sizeof buf, "0x%x", kFirstHead + mined_);
         return Json(buf);
       }},
      {"eth_getTransactionCount", [this](const Json& p) {
         std::lock_guard l(m_);
         // "latest" counts what was mined: a held transaction's nonce is not used yet.
         char buf[32];
         // After one mined and one held transaction "latest" gives 0x1 and "pending" 0x2. The
         // address asked about plays no part.
         std::snprintf(buf, sizeof buf, "0x%x", p.size() > 1 && p[1] == "latest" ? mined_ : nonce_);
         return Json(buf);
       }},
      {"eth_gasPrice", [](const Json&) { return Json("0x3b9aca00"); }},  // 1 gwei
      {"eth_feeHistory", [](const Json&) {
         return Json::parse(R"({"baseFeePerGas":["0x5","0x6"],"reward":[["0x1","0x2","0x3"]]})");
       }},
      {"eth_estimateGas", [this](const Json& p) {
         std::lock_guard l(m_);
         estimated_.push_back(callOf(p[0]));
         return Json("0x30d40");  // 200000
       }},
      {"eth_call", [this](const Json& p) -> Json {
         std::lock_guard l(m_);
         Call c = callOf(p[0]);
         calls_.push_back(c);
         // One allowance serves every token, owner and spender; the arguments are only recorded.
         if (c.selector() == selectorOf("allowance(address,address)")) return "0x" + allowanceWord_;
         if (c.selector() == selectorOf("quoteExactInputSingle(address,address,uint24,uint256,uint160)"))
           return "0x" + quoteWord_;
         // jsonRpc() catches this and writes it as the JSON-RPC error object.
         throw RpcFailure{3, "execution reverted"};
       }},
      {"eth_sendRawTransaction", [this](const Json& p) {
         std::lock_guard l(m_);
         // The sender prices a call just before it sends it: that call is the one on the wire.
         Call c = estimated_.empty() ? Call{} : estimated_.back();
         sent_.push_back(c);
         bool ok = revertSelector_.empty() || c.selector() != revertSelector_;
         // Word 0 is the spender and word 1 the amount, which replaces the earlier allowance; a
         // reverting approve leaves it alone.
         if (ok && c.selector() == selectorOf("approve(address,uint256)")) allowanceWord_ = c.word(1);
         // As a node names it: the Keccak hash of the signed bytes (the sender checks it).
         const std::string hash = "0x" + toHex(keccak256(fromHex(p[0].get<std::string>())));
         if (holdSelector_.empty() || c.selector() != holdSelector_) {
           // Counted before the receipt is written, so the first transaction lands in block 17,
           // which is then also the head.
           ++mined_;
           receipts_[hash] = Mined{ok, kFirstHead + mined_};
         }
         // A held transaction uses up a nonce too.
         ++nonce_;
         return Json(hash);
       }},
      {"eth_getTransactionReceipt", [this](const Json& p) -> Json {
         std::lock_guard l(m_);
         std::string hash = p[0].get<std::string>();
         auto it = receipts_.find(hash);
         // A null result is how a node reports a transaction that is not mined.
         if (it == receipts_.end()) return nullptr;
         char block[32];
         std::snprintf(block, sizeof block, "0x%x", it->second.block);
         return Json{{"transactionHash", hash}, {"status", it->second.ok ? "0x1" : "0x0"}, {"blockNumber", block}};
       }},
  });
}

}  // namespace chainlib::test
