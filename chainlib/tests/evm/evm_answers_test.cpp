// The EVM readers on answers as nodes and providers really give them (answers/*.json: mainnet
// and testnet data from independent libraries' tests, and the documented answers of the
// execution APIs and providers): typed transactions 0 to 4 and the L2 ones, withdrawals, blob and
// beacon fields, the requests hash, L2 receipt fields, blob fee history. A field a provider adds is
// never a refusal; a shape the reader does not know is refused with a clear error, never read as a
// wrong figure.
#include "evm_test_support.h"

#include "chains/evm/eth_rpc.h"
#include "chains/evm/utils/evm_address.h"

#include <chainlib/chains/evm/ethereum.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

Json answers(const std::string& name) {
  std::ifstream in(std::string(PELKO_EVM_ANSWERS_DIR) + "/" + name);
  if (!in) throw std::runtime_error("missing answer fixture " + name);
  std::stringstream s;
  s << in.rdbuf();
  return parseJsonExact(s.str());
}

// A node that answers `method` with `result` (or, for a Json of kind "discarded", not at all).
struct OneAnswer {
  HttpDouble http;
  Json result;
  explicit OneAnswer(const std::string& method) {
    http.jsonRpc("/", {{method, [this](const Json&) { return result; }}});
  }
  EthRpc rpc() { return EthRpc(http.url() + "/", ""); }
};

std::uint64_t height(const Json& block) { return static_cast<std::uint64_t>(fromQuantity(block["number"].get<std::string>())); }

}  // namespace

TEST(EvmAnswers, ReceiptsAreReadAsTheNetworksGiveThem) {
  OneAnswer node("eth_getTransactionReceipt");
  EthRpc rpc = node.rpc();
  auto eth = buildChain<Ethereum>("ethereum", evmSettings(node.http.url() + "/", "", ""));
  for (const auto& c : answers("receipts.json")) {
    SCOPED_TRACE(c["name"].get<std::string>());
    node.result = c["answer"];
    const std::string hash = c["answer"]["transactionHash"];
    const auto receipt = rpc.getTransactionReceipt(hash);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->success, c["expect"] == "succeeded");
    EXPECT_EQ(eth->paymentState({.hash = hash, .from = kWallet}), PaymentState::mined);
  }

  // Shapes around a real receipt: what it says, or a clear refusal, never another figure.
  const Json real = answers("receipts.json")[1]["answer"];
  const std::string hash = real["transactionHash"];
  struct Row {
    std::string name;
    std::function<void(Json&)> change;
    std::string expected;  // succeeded, reverted, not mined, refused
  };
  const std::vector<Row> rows = {
      {"status 0", [](Json& r) { r["status"] = "0x0"; }, "reverted"},
      {"the hash in capitals", [](Json& r) { r["transactionHash"] = "0x7F1C6A58DC880438236D0B0A4AE166E9E9A038DBEA8EC074149BD8B176332CAC"; }, "succeeded"},
      {"a receipt of a transaction in the pool, no block yet",
       [](Json& r) {
         r["blockNumber"] = nullptr;
         r["blockHash"] = nullptr;
       },
       "not mined"},
      {"status 2", [](Json& r) { r["status"] = "0x2"; }, "refused"},
      {"status as a JSON number", [](Json& r) { r["status"] = 1; }, "refused"},
      {"the receipt of another transaction", [](Json& r) { r["transactionHash"] = "0x" + std::string(64, 'b'); }, "refused"},
      {"no block number", [](Json& r) { r.erase("blockNumber"); }, "refused"},
      {"neither status nor state root", [](Json& r) { r.erase("status"); }, "refused"},
      {"a list", [](Json& r) { r = Json::array({r}); }, "refused"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    node.result = real;
    row.change(node.result);
    std::optional<Receipt> receipt;
    const std::string refusal = errorOf([&] { receipt = rpc.getTransactionReceipt(hash); });
    if (row.expected == "refused") {
      EXPECT_NE(refusal, "<no error>");
      continue;
    }
    EXPECT_EQ(refusal, "<no error>");
    EXPECT_EQ(receipt.has_value(), row.expected != "not mined");
    if (receipt) EXPECT_EQ(receipt->success, row.expected == "succeeded");
  }
}

// The block that used a nonce names the transaction at it in any typed or L2 form; a block whose
// transactions come as hashes only cannot say and is refused.
TEST(EvmAnswers, BlocksNameTheTransactionAtANonce) {
  OneAnswer node("eth_getBlockByNumber");
  EthRpc rpc = node.rpc();
  for (const auto& c : answers("blocks.json")) {
    SCOPED_TRACE(c["name"].get<std::string>());
    node.result = c["answer"];
    for (const auto& ask : c["asks"]) {
      SCOPED_TRACE(ask["nonce"].get<std::string>());
      const Address from = requireAddress(ask["from"].get<std::string>());
      const U256 nonce = fromQuantity(ask["nonce"].get<std::string>());
      std::optional<std::string> found;
      const std::string refusal = errorOf([&] { found = rpc.transactionAtNonce(height(c["answer"]), from, nonce); });
      if (ask["expect"] == "refused") {
        EXPECT_EQ(refusal, "Unexpected transaction in the node's block");
        continue;
      }
      EXPECT_EQ(refusal, "<no error>");
      if (ask["expect"].is_null()) {
        EXPECT_FALSE(found);
        continue;
      }
      EXPECT_EQ(found, ask["expect"].get<std::string>());
      // The same block as a node's pending one names it too.
      EXPECT_EQ(rpc.pendingTransactionHash(from, nonce), ask["expect"].get<std::string>());
    }
  }
  // Another height than the one asked proves nothing.
  node.result = answers("blocks.json")[2]["answer"];
  EXPECT_EQ(errorOf([&] { rpc.transactionAtNonce(7, requireAddress(kWallet), 0); }),
            "The node answered with a block of another height");
}

// A block's receipts (eth_getBlockReceipts, which needs no transaction index) say whether a
// transaction the block lists succeeded, as nodes give them and with the L2 fields; receipts of
// another block, two of one transaction or another shape are refused, never read as an outcome.
TEST(EvmAnswers, ABlocksReceiptsSayWhetherItsTransactionSucceeded) {
  OneAnswer node("eth_getBlockReceipts");
  EthRpc rpc = node.rpc();
  Json cases = answers("block_receipts.json");
  // Each mainnet and L2 receipt as the one receipt of its block.
  for (const auto& c : answers("receipts.json")) {
    const Json& r = c["answer"];
    cases.push_back({{"name", c["name"]}, {"block", r["blockNumber"]}, {"blockHash", r["blockHash"]},
                     {"answer", Json::array({r})},
                     {"asks", Json::array({{{"hash", r["transactionHash"]}, {"expect", c["expect"]}}})}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    node.result = c["answer"];
    const auto number = static_cast<std::uint64_t>(fromQuantity(c["block"].get<std::string>()));
    for (const auto& ask : c["asks"]) {
      std::optional<bool> succeeded;
      EXPECT_EQ(errorOf([&] { succeeded = rpc.succeededInBlock(number, c["blockHash"], ask["hash"]); }), "<no error>");
      if (ask["expect"].is_null()) {
        EXPECT_FALSE(succeeded);
      } else {
        ASSERT_TRUE(succeeded);
        EXPECT_EQ(*succeeded, ask["expect"] == "succeeded");
      }
      // A body that named no hash for itself: the receipts' block number alone.
      EXPECT_EQ(errorOf([&] { rpc.succeededInBlock(number, "", ask["hash"]); }), "<no error>");
    }
  }

  const Json real = answers("block_receipts.json")[0];
  const std::string blockHash = real["blockHash"];
  const std::string hash = real["answer"][1]["transactionHash"];
  struct Row {
    std::string name;
    std::function<void(Json&)> change;
    std::string expected;  // succeeded, failed, not listed, or the refusal
  };
  const std::string otherBlock = "The node answered with the receipts of another block";
  const std::vector<Row> rows = {
      {"status 0", [](Json& r) { r[1]["status"] = "0x0"; }, "failed"},
      {"an empty block", [](Json& r) { r = Json::array(); }, "not listed"},
      {"a block the node does not have", [](Json& r) { r = nullptr; }, "The node does not have the block"},
      {"another block number", [](Json& r) { r[1]["blockNumber"] = "0x15"; }, otherBlock},
      {"another block's hash (another fork)", [](Json& r) { r[1]["blockHash"] = "0x" + std::string(64, 'c'); }, otherBlock},
      {"no block hash", [](Json& r) { r[1].erase("blockHash"); }, otherBlock},
      {"two receipts of the transaction", [](Json& r) { r.push_back(r[1]); }, "Unexpected receipts in the node's answer"},
      {"status 2", [](Json& r) { r[1]["status"] = "0x2"; }, "Unexpected receipt in the node's answer"},
      {"an object, not a list", [](Json& r) { r = r[1]; }, "Unexpected receipts in the node's answer"},
      {"an entry that is no object", [](Json& r) { r[0] = "0x1"; }, "Unexpected receipt in the node's answer"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    node.result = real["answer"];
    row.change(node.result);
    std::optional<bool> succeeded;
    const std::string refusal = errorOf([&] { succeeded = rpc.succeededInBlock(0x14, blockHash, hash); });
    if (row.expected == "succeeded" || row.expected == "failed" || row.expected == "not listed") {
      EXPECT_EQ(refusal, "<no error>");
      EXPECT_EQ(succeeded.has_value(), row.expected != "not listed");
      if (succeeded) EXPECT_EQ(*succeeded, row.expected == "succeeded");
    } else {
      EXPECT_EQ(refusal, row.expected);
    }
  }
}

// A transaction the node holds unmined bids its fee cap and tip (a legacy or access-list one its
// gas price for both); a mined one, of any type, bids nothing any more.
TEST(EvmAnswers, TransactionsSayWhatTheyBidWhileInAPool) {
  OneAnswer node("eth_getTransactionByHash");
  EthRpc rpc = node.rpc();
  for (const auto& c : answers("transactions.json")) {
    SCOPED_TRACE(c["name"].get<std::string>());
    node.result = c["answer"];
    const std::string hash = c["answer"]["hash"];
    EXPECT_TRUE(rpc.knowsTransaction(hash));
    const auto bid = rpc.pooledBid(hash);
    ASSERT_EQ(bid.has_value(), !c["expect"].is_null());
    if (!bid) continue;
    EXPECT_EQ(bid->feeCap, fromQuantity(c["expect"]["feeCap"].get<std::string>()));
    EXPECT_EQ(bid->tip, fromQuantity(c["expect"]["tip"].get<std::string>()));
  }
  Json feeless = answers("transactions.json")[2]["answer"];
  for (const char* key : {"gasPrice", "maxFeePerGas", "maxPriorityFeePerGas"}) feeless.erase(key);
  node.result = feeless;
  EXPECT_EQ(errorOf([&] { rpc.pooledBid(feeless["hash"]); }), "Unexpected transaction in the node's answer");
}

// Fee history with the blob fields nodes add: one reward per percentile asked in every row, and
// the next block's base fee last. A row of another length would be read at the wrong percentile:
// it is refused, as is any other shape.
TEST(EvmAnswers, FeeHistoryIsReadWithTheBlobFields) {
  OneAnswer node("eth_feeHistory");
  EthRpc rpc = node.rpc();
  for (const auto& c : answers("fee_history.json")) {
    SCOPED_TRACE(c["name"].get<std::string>());
    node.result = c["answer"];
    const std::vector<double> percentiles = c["percentiles"];
    const FeeHistory h = rpc.feeHistory(4, "pending", percentiles);
    EXPECT_EQ(h.reward.size(), c["expect"]["rows"].get<std::size_t>());
    ASSERT_FALSE(h.baseFeePerGas.empty());
    EXPECT_EQ(h.baseFeePerGas.back(), fromQuantity(c["expect"]["nextBaseFee"].get<std::string>()));
    // Asked for three percentiles, answered with two in a row.
    EXPECT_EQ(errorOf([&] { rpc.feeHistory(4, "pending", {25, 50, 75}); }), "Unexpected fee history in the node's answer");
  }
  const Json real = answers("fee_history.json")[1]["answer"];
  for (const Json& shape : {Json::array(), Json(nullptr), [&] { Json r = real; r["reward"] = "0x45"; return r; }(),
                            [&] { Json r = real; r["reward"][0] = "0x45"; return r; }(),
                            [&] { Json r = real; r["baseFeePerGas"] = "0x25"; return r; }()}) {
    SCOPED_TRACE(shape.dump().substr(0, 60));
    node.result = shape;
    EXPECT_EQ(errorOf([&] { rpc.feeHistory(4, "pending", {25, 75}); }), "Unexpected fee history in the node's answer");
  }
}
