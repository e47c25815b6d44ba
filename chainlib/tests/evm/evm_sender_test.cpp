// The send procedure against a scripted JSON-RPC node: how nonce, gas and fees are taken from
// the node, what is signed, and how the receipt wait treats failed queries.
#include "dropping_proxy.h"
#include "evm_test_support.h"
#include "scripted_node.h"
#include "doubles/send_outcome.h"

#include "chains/evm/eth_error_dictionary.h"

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
  expected.maxFeePerGas = expected.maxPriorityFeePerGas + 2 * 8;  // plus twice the newest base fee
  expected.to = requireAddress(kRecipient);
  expected.value = 12345;
  expected.data = toBytes("hi");
  EXPECT_EQ(node.rawSent, toPrefixedHex(signTransaction(expected, SecretBytes(fromHex(kWalletKey)))));
  EXPECT_EQ(hash, transactionHash(fromHex(node.rawSent)));
  EXPECT_EQ(node.receiptQueries.load(), 3);
  // At "pending": a nonce the node holds would replace a transaction already reported sent.
  EXPECT_EQ(node.nonceTags(), std::vector<std::string>{"pending"});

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

// The head read when signing is part of the payment's record: a node that cannot tell it gets
// nothing signed.
TEST(EvmSend, TheRecordKeepsTheHeadAtSigningAndWithoutItNothingIsSigned) {
  ScriptedNode node;
  auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
  PaymentRecord record;
  eth->makeTransation(kWalletKey, kRecipient, "1", {.record = &record});
  EXPECT_EQ(record.signedAtHeight, "1000");

  ScriptedNode headless;
  headless.head.clear();
  auto other = buildChain("ethereum", evmSettings(headless.http.url(), "", "", 5, 5000));
  const SendOutcome out = sendOutcome([&] { return other->makeTransation(kWalletKey, kRecipient, "1"); });
  EXPECT_EQ(out.kind, "failed");
  EXPECT_NE(out.text.find("nothing was sent"), std::string::npos) << out.text;
  EXPECT_TRUE(headless.rawSent.empty());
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
      EXPECT_STREQ(e.what(), "The network does not support EIP-1559");
    }
    EXPECT_TRUE(node.rawSent.empty());
  }
  {
    ScriptedNode node;
    auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
    node.receipt = [](const std::string& hash) {
      return Json{{"transactionHash", hash}, {"status", "0x0"}, {"blockNumber", "0x3e9"}};
    };
    try {
      eth->makeTransation(kWalletKey, kRecipient, "1");
      FAIL() << "a reverted transaction was reported as sent";
    } catch (const ChainError& e) {
      // The hash of what was signed.
      EXPECT_EQ(std::string(e.what()), "The transaction was reverted by the smart contract. Transaction hash: " +
                                           transactionHash(fromHex(node.rawSent)));
    }
  }
}

TEST(EvmSend, TheEstimateIsTheMostTheSendCanPay) {
  ScriptedNode node;
  auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
  // 21000 gas at the max fee per gas the send signs (tip 11 + twice the newest base fee 8), not
  // the gas price: the most it can cost.
  EXPECT_EQ(eth->getFeeEstimate(kWalletKey, kRecipient, "1", ""), "567000");
  ScriptedNode legacy;
  auto bsc = buildChain("binance", evmSettings("", "", legacy.http.url(), 5, 5000));
  EXPECT_EQ(bsc->getFeeEstimate(kWalletKey, kRecipient, "1", ""), "21000000000000");
}

// An amount that is not a whole number of base units above zero (a fraction of one, zero, a sign)
// would sign a payment of another amount than asked: it is refused before anything is asked of a
// node, in the estimate and in the send, for the coin and for every kind of token payment (a
// transfer, a router's approval and deposit, a swap).
TEST(EvmSend, AnAmountThatIsNoWholeNumberOfBaseUnitsAboveZeroAsksNothingOfTheNode) {
  ScriptedNode node;
  const ChainSettings settings = evmSettings(node.http.url(), "", "", 5, 5000);
  auto eth = buildChain("ethereum", settings);
  auto usdt = buildChain("usdt", settings);
  const std::string refusal = "The amount must be a whole number of base units above zero";
  const std::string arb = "0x912CE59144191C1204E64559FE8253a0e49E6548";
  const std::string above = "115792089237316195423570985008687907853269984665640564039457584007913129639936";
  struct Row {
    std::string amount;
    std::string text;
  };
  std::vector<Row> rows = {{above, "The amount is above what a transaction can carry"}};
  for (const char* amount : {"0.001", "0", "0.0", "1.5", "15e-1", "-1", ""}) rows.push_back({amount, refusal});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.amount);
    EXPECT_EQ(errorOf([&] { eth->getFeeEstimate(kWalletKey, kRecipient, row.amount, ""); }), row.text);
    EXPECT_EQ(errorOf([&] { eth->makeTransation(kWalletKey, kRecipient, row.amount); }), row.text);
    EXPECT_EQ(errorOf([&] { usdt->getFeeEstimate(kWalletKey, kRecipient, row.amount, ""); }), row.text);
    for (const auto type : {TransactionTypes::regular, TransactionTypes::approval, TransactionTypes::depositWithExpiry,
                            TransactionTypes::exactInputSingle}) {
      EXPECT_EQ(errorOf([&] {
                  usdt->makeTransation(kWalletKey, kRecipient, row.amount,
                                       {.memo = "=:ETH.ETH:" + kWallet, .type = type, .toAssetAddress = arb});
                }),
                row.text);
    }
  }
  EXPECT_TRUE(node.http.requests().empty()) << "nothing asked of the node";
  // A whole amount in any exact form is priced.
  EXPECT_EQ(eth->getFeeEstimate(kWalletKey, kRecipient, "1.000", ""), "567000");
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
      {"as shown", "ethereum", nullptr, "567000", true},
      {"tip raised within the margin", "ethereum",
       [](ScriptedNode& n) { n.feeHistory["reward"] = {{"0x1", "0xc", "0x1"}, {"0x1", "0xc", "0x1"}, {"0x1", "0xd", "0x1"}}; },
       "567000", true},
      {"base fee raised after the estimate", "ethereum",
       [](ScriptedNode& n) { n.feeHistory["baseFeePerGas"] = {"0x5", "0x6", "0x7", "0x64"}; }, "567000", false},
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
      if (!c.shown) {
        EXPECT_THROW(chain->getFeeEstimate(kWalletKey, kRecipient, "1", ""), ChainError);
      }
      EXPECT_TRUE(node.rawSent.empty());
    }
  }
}

// The node's words that it holds the transaction already, in every form a node or relay gives
// them and whatever status carries them, mean the payment is on its way: it is waited for and
// named by the signed hash. A refusal is read in those forms too.
TEST(EvmSend, ABroadcastTheNodeAlreadyHoldsOrAnswersOddlyIsTheSignedOne) {
  const auto reply = [](int status, const std::string& body, const std::string& type = "application/json") {
    return [=](const std::string&) -> Json { throw RawReply{Reply{status, body, type}}; };
  };
  struct Case {
    const char* name;
    std::function<Json(const std::string&)> answer;
    std::string refusal;  // empty: held, the payment is sent
  };
  const std::string funds = *ETHErrorDictionary().find("insufficient funds");
  const std::vector<Case> cases = {
      {"already imported", [](const std::string&) -> Json { throw RpcFailure{-32003, "transaction already imported"}; }, ""},
      {"already known", [](const std::string&) -> Json { throw RpcFailure{-32000, "already known"}; }, ""},
      {"another hash", [](const std::string&) { return Json("0x" + std::string(64, 'a')); }, ""},
      {"an error given as a bare string in a 400", reply(400, R"({"jsonrpc":"2.0","id":1,"error":"already known"})"), ""},
      {"the phrase in data, a 400", reply(400, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"transaction rejected","data":"Known transaction: 0x3f2c"}})"), ""},
      {"the phrase in an object of data, a 403", reply(403, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"invalid request","data":{"reason":"AlreadyKnown"}}})"), ""},
      {"a plain-text 409", reply(409, "Transaction already in the pool", "text/plain"), ""},
      {"an HTML 400", reply(400, "<html><body><h1>Error</h1><p>TRANSACTION ALREADY IN THE BLOCK CHAIN</p></body></html>", "text/html"), ""},
      {"a 502 carrying the node's JSON-RPC error", reply(502, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"already known"}})"), ""},
      {"a refusal in data, a 400", reply(400, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"rejected","data":"insufficient funds for gas * price + value"}})"), funds},
      {"a refusal as plain text, a 500", reply(500, "insufficient funds for gas * price + value", "text/plain"), funds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode node;
    node.sendAnswer = c.answer;
    auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
    const SendOutcome out = sendOutcome([&] { return eth->makeTransation(kWalletKey, kRecipient, "1"); });
    if (!c.refusal.empty()) {
      EXPECT_EQ(out.kind, "failed");
      EXPECT_EQ(out.text, c.refusal);
      continue;
    }
    EXPECT_EQ(out.kind, "sent") << out.text;
    EXPECT_EQ(out.hash, transactionHash(fromHex(node.rawSent)));
    EXPECT_GE(node.receiptQueries.load(), 3) << "waited for the signed transaction";
  }
}

TEST(EvmSend, ALostBroadcastAnswerIsPendingWithTheSignedHash) {
  ScriptedNode node;
  node.neverMined = true;
  // The node takes the transaction, then the connection drops before its answer.
  DroppingProxy proxy(node.http.url() + "/", {"eth_sendRawTransaction"});
  auto eth = buildChain("ethereum", evmSettings(proxy.url(), "", "", 5, 300));
  try {
    eth->makeTransation(kWalletKey, kRecipient, "1");
    FAIL() << "reported confirmed";
  } catch (const NotYetConfirmed& e) {
    ASSERT_FALSE(node.rawSent.empty());
    EXPECT_EQ(e.hash(), transactionHash(fromHex(node.rawSent)));
  } catch (const std::exception& e) {
    FAIL() << "reported as a failure: " << e.what();
  }
  EXPECT_EQ(proxy.dropped(), 1u);
}

TEST(EvmSend, NodeTextsAreLoggedAndTheUserReadsPlainWords) {
  struct Case {
    const char* nodeText;
    std::string kind;
    std::string text;  // the start of what the user reads
  };
  const std::vector<Case> cases = {
      // A refusal on the list, in the node's own letter case: the dictionary's words.
      {"TXPOOL IS FULL: shard 7", "failed", "The network's node is too busy to take the transaction; nothing was sent."},
      // Anything else proves nothing: the transaction may be held, so it is waited for. A used
      // nonce too, which may be this very transaction's while nothing shows another in its place.
      {"Nonce too low: next nonce 8", "pending", "Transaction 0x"},
      {"txpool shard 7 rejected: code=0x3f", "pending", "Transaction 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodeText);
    ScriptedNode node;
    node.neverMined = true;
    node.takes = false;
    const std::string nodeText = c.nodeText;
    node.sendAnswer = [nodeText](const std::string&) -> Json { throw RpcFailure{-32000, nodeText}; };
    ChainSettings settings = evmSettings(node.http.url(), "", "", 5, 50);
    auto lines = std::make_shared<std::vector<std::string>>();
    settings.log = [lines](const std::string& line) { lines->push_back(line); };
    auto eth = buildChain("ethereum", settings);
    const SendOutcome out = sendOutcome([&] { return eth->makeTransation(kWalletKey, kRecipient, "1"); });
    EXPECT_EQ(out.kind, c.kind) << out.text;
    EXPECT_EQ(out.text.rfind(c.text, 0), 0u) << out.text;
    EXPECT_EQ(out.text.find("shard"), std::string::npos);
    EXPECT_TRUE(std::any_of(lines->begin(), lines->end(), [&](const std::string& l) { return l.find(nodeText) != std::string::npos; }))
        << "the node's text is logged";
  }
}

TEST(EvmSend, AFeeRefusalCarriesTheFeeAndTheFeeShown) {
  ScriptedNode node;
  node.feeHistory["baseFeePerGas"] = {"0x5", "0x6", "0x7", "0x64"};  // base fee 100 after the estimate
  auto eth = buildChain("ethereum", evmSettings(node.http.url(), "", "", 5, 5000));
  try {
    eth->makeTransation(kWalletKey, kRecipient, "1", {.shownFee = "567000"});
    FAIL() << "sent above the fee shown";
  } catch (const FeeRefused& e) {
    ASSERT_TRUE(e.fee() && e.shown());
    EXPECT_EQ(*e.fee(), BigInt(21000) * (11 + 2 * 100));
    EXPECT_EQ(*e.shown(), 567000);  // as shown, without the margin
  }
  EXPECT_TRUE(node.rawSent.empty());
}
