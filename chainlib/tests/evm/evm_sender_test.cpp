// The send procedure against a scripted JSON-RPC node: how nonce, gas and fees are taken from
// the node, what is signed, and how the receipt wait treats failed queries.
#include "evm_test_support.h"

#include <chainlib/chains/evm/ethereum.h>
#include "chains/evm/utils/evm_address.h"
#include "chains/evm/utils/evm_transaction.h"

#include <chainlib/encoding.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

struct ScriptedNode {
  HttpDouble http;
  std::atomic<int> receiptQueries{0};
  std::string rawSent;
  Json feeHistory = {{"baseFeePerGas", {"0x5", "0x6", "0x7", "0x8"}},
                     {"reward", {{"0x1", "0xa", "0x64"}, {"0x1", "0xb", "0x64"}, {"0x1", "0xd", "0x64"}}}};
  Json receipt = nullptr;
  std::string gas = "0x5208";
  std::string gasPrice = "0x3b9aca00";

  ScriptedNode() {
    http.jsonRpc("/", {
        {"eth_getTransactionCount", [](const Json& p) { EXPECT_EQ(p[1], "latest"); return Json("0x7"); }},
        {"eth_estimateGas", [this](const Json& p) { EXPECT_EQ(p[1], "pending"); return Json(gas); }},
        {"eth_gasPrice", [this](const Json&) { return Json(gasPrice); }},
        {"eth_feeHistory", [this](const Json& p) {
           EXPECT_EQ(p, Json::parse(R"(["0xa","pending",[25.0,50.0,75.0]])"));
           return feeHistory;
         }},
        {"eth_sendRawTransaction", [this](const Json& p) {
           rawSent = p[0].get<std::string>();
           return Json(transactionHash(fromHex(rawSent)));
         }},
        {"eth_getTransactionReceipt", [this](const Json& p) -> Json {
           int n = ++receiptQueries;
           if (n == 1) throw RpcFailure{-32000, "temporarily unavailable"};  // counts as no receipt
           if (n == 2) return nullptr;
           return receipt.is_null() ? Json{{"transactionHash", p[0]}, {"status", "0x1"}} : receipt;
         }},
    });
  }
};

}  // namespace

TEST(EvmSend, FeesComeFromTheFeeHistoryAndTheWaitOutlastsFailedQueries) {
  ScriptedNode node;
  auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
  std::string hash = eth->makeTransation(kWalletKey, kRecipient, "12345", {.memo = "hi"});

  UnsignedTransaction expected;
  expected.type = TxType::eip1559;
  expected.chainId = 1;
  expected.nonce = 7;
  expected.gasLimit = 21000;
  expected.maxPriorityFeePerGas = (10 + 11 + 13) / 3;  // mean of the medians, rounded down
  expected.maxFeePerGas = expected.maxPriorityFeePerGas + 8;  // plus the newest base fee
  expected.to = requireAddress(kRecipient);
  expected.value = 12345;
  expected.data = toBytes("hi");
  EXPECT_EQ(node.rawSent, toPrefixedHex(signTransaction(expected, SecretBytes(fromHex(kWalletKey)))));
  EXPECT_EQ(hash, transactionHash(fromHex(node.rawSent)));
  EXPECT_EQ(node.receiptQueries.load(), 3);

  // Every request carried a signed token and the JSON-RPC envelope with increasing ids.
  auto requests = node.http.requests();
  ASSERT_FALSE(requests.empty());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[i].header("Authorization").value_or("").rfind("Bearer ey", 0), 0u);
    Json body = requests[i].json();
    EXPECT_EQ(body["jsonrpc"], "2.0");
    EXPECT_EQ(body["id"], i + 1);
  }
}

TEST(EvmSend, LegacyNetworksUseTheGasPrice) {
  ScriptedNode node;
  auto bsc = buildChain("binance", evmSettings("", "", node.http.url(), 5, 5000));
  bsc->makeTransation(kWalletKey, kRecipient, "1");
  UnsignedTransaction expected;
  expected.type = TxType::legacy;
  expected.chainId = 56;
  expected.nonce = 7;
  expected.gasLimit = 21000;
  expected.gasPrice = 1000000000;
  expected.to = requireAddress(kRecipient);
  expected.value = 1;
  expected.data = toBytes("PELKOPAY");
  EXPECT_EQ(node.rawSent, toPrefixedHex(signTransaction(expected, SecretBytes(fromHex(kWalletKey)))));
  EXPECT_TRUE(node.http.requests("POST", "/").size() > 0);
}

TEST(EvmSend, NodeWithoutFeeHistoryAndFailedReceipts) {
  {
    ScriptedNode node;
    node.feeHistory = {{"baseFeePerGas", Json::array()}, {"reward", Json::array()}};
    auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", ""));
    try {
      eth->makeTransation(kWalletKey, kRecipient, "1");
      FAIL() << "sent without fees";
    } catch (const ChainError& e) {
      EXPECT_STREQ(e.what(), "Unknown error: The network does not support EIP-1559");
    }
    EXPECT_TRUE(node.rawSent.empty());
  }
  {
    ScriptedNode node;
    auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
    node.receipt = {{"transactionHash", "0xabc"}, {"status", "0x0"}};
    try {
      eth->makeTransation(kWalletKey, kRecipient, "1");
      FAIL() << "a reverted transaction was reported as sent";
    } catch (const ChainError& e) {
      EXPECT_STREQ(e.what(), "The transaction was reverted by the smart contract. Transaction hash: 0xabc");
    }
  }
}

TEST(EvmSend, TheEstimateIsTheMostTheSendCanPay) {
  ScriptedNode node;
  auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
  // 21000 gas at the max fee per gas the send signs (tip 11 + newest base fee 8), not the gas price.
  EXPECT_EQ(eth->getFeeEstimate(kWalletKey, kRecipient, "1", ""), "399000");
  ScriptedNode legacy;
  auto bsc = buildChain("binance", evmSettings("", "", legacy.http.url(), 5, 5000));
  EXPECT_EQ(bsc->getFeeEstimate(kWalletKey, kRecipient, "1", ""), "21000000000000");
}

TEST(EvmSend, NodeFeesAboveTheCeilingOrTheShownFeeSignNothing) {
  struct Case {
    const char* name;
    const char* chain;
    std::function<void(ScriptedNode&)> arrange;
    std::optional<std::string> shown;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"as shown", "ethereum", nullptr, "399000", true},
      {"tip raised within the margin", "ethereum",
       [](ScriptedNode& n) { n.feeHistory["reward"] = {{"0x1", "0xc", "0x1"}, {"0x1", "0xc", "0x1"}, {"0x1", "0xd", "0x1"}}; },
       "399000", true},
      {"base fee raised after the estimate", "ethereum",
       [](ScriptedNode& n) { n.feeHistory["baseFeePerGas"] = {"0x5", "0x6", "0x7", "0x64"}; }, "399000", false},
      {"1000 ETH of max fee", "ethereum",
       [](ScriptedNode& n) { n.feeHistory["baseFeePerGas"] = {"0x5", "0x6", "0x7", "0x2a5a058fc295ed000000"}; },
       std::nullopt, false},
      {"gas limit far above any send", "ethereum", [](ScriptedNode& n) { n.gas = "0x3b9aca00"; }, std::nullopt, false},
      {"gas price far above the network's", "binance", [](ScriptedNode& n) { n.gasPrice = "0x3635c9adc5dea00000"; },
       std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode node;
    if (c.arrange) c.arrange(node);
    const std::string url = node.http.url();
    auto chain = std::string(c.chain) == "ethereum" ? buildChain("ethereum", evmSettings(url, "", "", 5, 5000))
                                                    : buildChain("binance", evmSettings("", "", url, 5, 5000));
    TransactionOptions options;
    options.shownFee = c.shown;
    if (c.sent) {
      EXPECT_NO_THROW(chain->makeTransation(kWalletKey, kRecipient, "1", options));
      EXPECT_FALSE(node.rawSent.empty());
    } else {
      EXPECT_THROW(chain->makeTransation(kWalletKey, kRecipient, "1", options), ChainError);
      if (!c.shown) EXPECT_THROW(chain->getFeeEstimate(kWalletKey, kRecipient, "1", ""), ChainError);
      EXPECT_TRUE(node.rawSent.empty());
    }
  }
}
