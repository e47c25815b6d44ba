#pragma once
// A scripted JSON-RPC node for the EVM send procedure: fixed head, nonce, gas and fee answers, the
// signed bytes it was sent, and receipts (mined in the block after the head) after one failed and
// one empty query.
#include "doubles/http_double.h"

#include "chains/evm/utils/evm_transaction.h"

#include <gtest/gtest.h>

#include <chainlib/encoding.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace chainlib::test {

struct ScriptedNode {
  HttpDouble http;
  std::atomic<int> receiptQueries{0};
  std::string rawSent;
  Json feeHistory = {{"baseFeePerGas", {"0x5", "0x6", "0x7", "0x8"}},
                     {"reward", {{"0x1", "0xa", "0x64"}, {"0x1", "0xb", "0x64"}, {"0x1", "0xd", "0x64"}}}};
  // The receipt of a mined transaction, asked by its hash.
  std::function<Json(const std::string& hash)> receipt = [](const std::string& hash) {
    return Json{{"transactionHash", hash}, {"status", "0x1"}, {"blockNumber", "0x3e9"}};
  };
  std::string gas = "0x5208";
  std::string gasPrice = "0x3b9aca00";
  // The broadcast's answer; by default the hash of the bytes received. It may throw RpcFailure
  // or RawReply.
  std::function<Json(const std::string& raw)> sendAnswer;
  // Whether the broadcast reaches the node; false: something in front of it failed first, so
  // it knows neither the transaction nor its nonce.
  bool takes = true;
  bool neverMined = false;
  std::string latestNonce = "0x7";
  // Transactions the node shows in its pool, by hash (besides the one it was sent).
  std::map<std::string, Json> pool;
  std::string head = "0x3e8";  // 1000; empty: the node answers an internal error

  // The block tags of every nonce read, in order.
  std::vector<std::string> nonceTags() const {
    std::lock_guard lock(mutex);
    return tags;
  }

  ScriptedNode() {
    http.jsonRpc("/", {
        {"eth_blockNumber", [this](const Json&) -> Json {
           if (head.empty()) throw RpcFailure{-32603, "Internal error"};
           return Json(head);
         }},
        {"eth_getTransactionCount", [this](const Json& p) {
           const bool held = taken();
           std::lock_guard lock(mutex);
           tags.push_back(p[1]);
           if (p[1] == "latest") return Json(latestNonce);
           return Json(held ? "0x8" : "0x7");
         }},
        {"eth_estimateGas", [this](const Json& p) { EXPECT_EQ(p[1], "pending"); return Json(gas); }},
        {"eth_gasPrice", [this](const Json&) { return Json(gasPrice); }},
        {"eth_feeHistory", [this](const Json& p) {
           EXPECT_EQ(p, Json::parse(R"(["0xa","pending",[25.0,50.0,75.0]])"));
           return feeHistory;
         }},
        {"eth_sendRawTransaction", [this](const Json& p) {
           {
             std::lock_guard lock(mutex);
             rawSent = p[0].get<std::string>();
           }
           if (sendAnswer) return sendAnswer(rawSent);
           return Json(evm::transactionHash(fromHex(rawSent)));
         }},
        {"eth_getTransactionByHash", [this](const Json& p) -> Json {
           if (const auto it = pool.find(p[0]); it != pool.end()) return it->second;
           if (!taken() || p[0] != hashSent()) return nullptr;
           return Json{{"hash", p[0]}, {"nonce", "0x7"}, {"blockNumber", nullptr}};
         }},
        {"eth_getTransactionReceipt", [this](const Json& p) -> Json {
           int n = ++receiptQueries;
           if (neverMined || !taken()) return nullptr;
           if (n == 1) throw RpcFailure{-32000, "temporarily unavailable"};  // counts as no receipt
           if (n == 2) return nullptr;
           return receipt(p[0]);
         }},
    });
  }

 private:
  bool taken() const {
    std::lock_guard lock(mutex);
    return takes && !rawSent.empty();
  }
  std::string hashSent() const {
    std::lock_guard lock(mutex);
    return rawSent.empty() ? "" : evm::transactionHash(fromHex(rawSent));
  }
  mutable std::mutex mutex;
  std::vector<std::string> tags;
};

}  // namespace chainlib::test
