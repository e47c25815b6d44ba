// Every transaction of a swap as a payment: handed over before it is posted (approvals
// included), with the outputs held payments spend passed on; a hand-over that fails stops the
// sale with its own failure; an approval mined before the swap failed is named in the answer; and
// a node's or transport's own text never reaches a quote's or a swap's error.
#include "swap_test_support.h"
#include <chainlib/swaps/maya/maya_swaps.h>
#include <chainlib/swaps/uniswap/uniswap.h>

#include "chains/evm/utils/evm_transaction.h"
#include "doubles/evm_script_node.h"
#include "doubles/swap_quote_double.h"

#include <chainlib/encoding.h>

#include <gtest/gtest.h>

#include <memory>

using namespace chainlib;
using namespace chainlib::test;

namespace {

const std::string kApprove = EvmScriptNode::selectorOf("approve(address,uint256)");
const std::string kDeposit = EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)");
const std::string kSwap =
    EvmScriptNode::selectorOf("exactInputSingle((address,address,uint24,address,uint256,uint256,uint256,uint160))");

struct StoreFull : std::runtime_error {
  StoreFull() : std::runtime_error("store full") {}
};

MakeSwapParams tetherSale() {
  MakeSwapParams p;
  p.from = SupportedChains::usdt;
  p.to = SupportedChains::btc;
  p.amount = "5000";
  p.memo = "=:BTC.BTC:bc1qdest";
  p.destination = "bc1qdest";
  p.privateKey = kWalletKey;
  p.inboundAddress = SwapQuoteDouble::standardVault("ETH");
  return p;
}

MakeSwapParams arbToUsdc() {
  MakeSwapParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = "2500";
  p.address = kWallet;
  p.privateKey = kWalletKey;
  p.expectedAmountOut = "1000000";
  return p;
}

// What was handed over, and how many transactions the node had been sent at each hand-over.
struct HandOvers {
  std::vector<PaymentRecord> records;
  std::vector<std::size_t> sentBefore;
  std::function<void(const PaymentRecord&)> collect(const std::function<std::size_t()>& sentSoFar) {
    return [this, sentSoFar](const PaymentRecord& r) {
      records.push_back(r);
      sentBefore.push_back(sentSoFar());
    };
  }
};

// Log lines of the chain factory's settings from now on.
std::shared_ptr<std::vector<std::string>> captureLog() {
  auto lines = std::make_shared<std::vector<std::string>>();
  ChainSettings s = ChainFactory::instance()->settings();
  s.log = [lines](const std::string& line) { lines->push_back(line); };
  ChainFactory::instance()->setSettings(s);
  return lines;
}

}  // namespace

TEST(SwapPayment, EveryTransactionIsHandedOverBeforeItIsPosted) {
  const std::vector<std::vector<OutPoint>> heldOutputs = {{{std::string(64, 'a'), 1}},
                                                          {{std::string(64, 'b'), 0}, {std::string(64, 'c'), 2}}};
  const std::vector<OutPoint> pendingOutputs = {{std::string(64, 'd'), 3}};
  struct Native {
    SwapperType provider;
    SupportedChains sold;
  };
  for (const Native& n : {Native{SwapperType::maya, SupportedChains::btc}, Native{SwapperType::thor, SupportedChains::ltc},
                          Native{SwapperType::maya, SupportedChains::dash}, Native{SwapperType::maya, SupportedChains::kuji},
                          Native{SwapperType::maya, SupportedChains::cacao}, Native{SwapperType::thor, SupportedChains::rune}}) {
    SCOPED_TRACE(toString(n.sold));
    configureFactory({});
    MakeSwapParams p;
    p.from = n.sold;
    p.to = SupportedChains::eth;
    p.amount = "2500";
    p.memo = "=:ETH.ETH:0xabc";
    p.destination = "0xabc";
    p.privateKey = kWalletKey;
    const std::string vault = SwapQuoteDouble::standardVault(swapAssetChain(n.sold));
    p.inboundAddress = vault.empty() ? "unused" : vault;
    p.spendOneOf = heldOutputs;
    p.avoidOutputs = pendingOutputs;
    HandOvers handed;
    p.onSigned = handed.collect([] { return sentLog().size(); });
    const SwapResponse r = SwapFactory(n.provider).make(p);
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(sentLog().size(), 1u);
    EXPECT_EQ(sentLog()[0].spendOneOf, heldOutputs);
    EXPECT_EQ(sentLog()[0].avoidOutputs, pendingOutputs);
    ASSERT_EQ(handed.records.size(), 1u);
    EXPECT_EQ(handed.sentBefore, std::vector<std::size_t>{0});
    EXPECT_EQ(handed.records[0].hash, r.hash);
  }

  // A Tether sale with a leftover allowance: zero, approval, deposit, each handed over before it
  // is posted, with the bytes the node then receives.
  EvmScriptNode node;
  node.setAllowance(EvmScriptNode::word(7));
  configureFactory({{"evm.ethereumRpcUrl", node.url()}});
  MakeSwapParams p = tetherSale();
  HandOvers handed;
  p.onSigned = handed.collect([&] { return node.sent().size(); });
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(node.sent().size(), 3u);
  EXPECT_EQ(handed.sentBefore, (std::vector<std::size_t>{0, 1, 2}));
  for (std::size_t i = 0; i < handed.records.size(); ++i) {
    EXPECT_EQ(handed.records[i].hash, evm::transactionHash(fromHex(handed.records[i].signedBytes)));
    EXPECT_EQ(handed.records[i].nonce, std::to_string(i));
    // The head when it was signed: each earlier one was mined in a block of its own.
    EXPECT_EQ(handed.records[i].signedAtHeight, std::to_string(EvmScriptNode::kFirstHead + i));
  }
  ASSERT_TRUE(r.record);
  EXPECT_EQ(r.record->hash, handed.records.back().hash);
  EXPECT_EQ(r.hash, handed.records.back().hash);

  // A Uniswap swap without an allowance: the approval, then the swap.
  EvmScriptNode arbitrum;
  arbitrum.setQuoteOutput(EvmScriptNode::word(1000000));
  configureFactory({{"evm.arbitrumRpcUrl", arbitrum.url()}});
  MakeSwapParams swap = arbToUsdc();
  HandOvers swapHanded;
  swap.onSigned = swapHanded.collect([&] { return arbitrum.sent().size(); });
  r = SwapFactory(SwapperType::uniswap).make(swap);
  ASSERT_TRUE(r.hash);
  ASSERT_EQ(arbitrum.sent().size(), 2u);
  EXPECT_EQ(arbitrum.sent()[0].selector(), kApprove);
  EXPECT_EQ(swapHanded.sentBefore, (std::vector<std::size_t>{0, 1}));
  ASSERT_EQ(swapHanded.records.size(), 2u);
  EXPECT_EQ(r.hash, swapHanded.records[1].hash);
  EXPECT_EQ(swapHanded.records[0].signedAtHeight, std::to_string(EvmScriptNode::kFirstHead));
  EXPECT_EQ(swapHanded.records[1].signedAtHeight, std::to_string(EvmScriptNode::kFirstHead + 1));
  EXPECT_EQ(r.record->signedBytes, swapHanded.records[1].signedBytes);
}

TEST(SwapPayment, AHandOverThatFailsStopsTheSaleWithItsOwnFailure) {
  // The first transaction: nothing is posted.
  configureFactory({});
  MakeSwapParams bitcoin;
  bitcoin.from = SupportedChains::btc;
  bitcoin.to = SupportedChains::eth;
  bitcoin.amount = "2500";
  bitcoin.memo = "=:ETH.ETH:0xabc";
  bitcoin.destination = "0xabc";
  bitcoin.privateKey = kWalletKey;
  bitcoin.inboundAddress = SwapQuoteDouble::kBtcVault;
  bitcoin.onSigned = [](const PaymentRecord&) { throw StoreFull(); };
  EXPECT_THROW(SwapFactory(SwapperType::maya).make(bitcoin), StoreFull);
  EXPECT_TRUE(sentLog().empty());

  // The deposit after a mined approval: the approval stays, the deposit is not posted.
  EvmScriptNode node;
  configureFactory({{"evm.ethereumRpcUrl", node.url()}});
  MakeSwapParams tether = tetherSale();
  int calls = 0;
  tether.onSigned = [&](const PaymentRecord&) {
    if (++calls == 2) throw StoreFull();
  };
  EXPECT_THROW(SwapFactory(SwapperType::maya).make(tether), StoreFull);
  ASSERT_EQ(node.sent().size(), 1u);
  EXPECT_EQ(node.sent()[0].selector(), kApprove);

  // Uniswap's approval: nothing is posted.
  EvmScriptNode arbitrum;
  arbitrum.setQuoteOutput(EvmScriptNode::word(1000000));
  configureFactory({{"evm.arbitrumRpcUrl", arbitrum.url()}});
  MakeSwapParams swap = arbToUsdc();
  swap.onSigned = [](const PaymentRecord&) { throw StoreFull(); };
  EXPECT_THROW(SwapFactory(SwapperType::uniswap).make(swap), StoreFull);
  EXPECT_TRUE(arbitrum.sent().empty());
}

// The approval was mined and paid for, and its allowance stays: a swap that then fails answers
// with its error and the approval's hash, never a bare failure.
TEST(SwapPayment, AnApprovalMinedBeforeTheSwapFailedIsNamed) {
  const std::string reverted = "The transaction was reverted by the smart contract. Transaction hash: ";
  struct Case {
    std::string name;
    SwapperType provider;
    std::string rpcSetting;
    std::string failingSelector;
    MakeSwapParams params;
  };
  MakeSwapParams arbSale = tetherSale();
  arbSale.from = SupportedChains::arb;
  arbSale.inboundAddress = SwapQuoteDouble::standardVault("ARB");
  const std::vector<Case> cases = {
      {"THORChain router deposit", SwapperType::thor, "evm.arbitrumRpcUrl", kDeposit, arbSale},
      {"Maya router deposit", SwapperType::maya, "evm.ethereumRpcUrl", kDeposit, tetherSale()},
      {"Uniswap swap", SwapperType::uniswap, "evm.arbitrumRpcUrl", kSwap, arbToUsdc()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EvmScriptNode node;
    node.setQuoteOutput(EvmScriptNode::word(1000000));
    node.revertSelector(c.failingSelector);
    configureFactory({{c.rpcSetting, node.url()}});
    MakeSwapParams p = c.params;
    HandOvers handed;
    p.onSigned = handed.collect([&] { return node.sent().size(); });
    SwapResponse r;
    ASSERT_NO_THROW(r = SwapFactory(c.provider).make(p));
    ASSERT_EQ(handed.records.size(), 2u);
    EXPECT_EQ(r.error, reverted + handed.records[1].hash);
    EXPECT_EQ(r.approvalHash, handed.records[0].hash);
    EXPECT_FALSE(r.hash);
    ASSERT_EQ(node.sent().size(), 2u);
    EXPECT_EQ(node.sent()[0].selector(), kApprove);
  }
}

// A router sale whose allowance (or price) cannot be read, at quote time and at signing: the
// answer is in the user's words, and the log keeps the node's.
TEST(SwapPayment, ARouterSaleWhoseAllowanceCannotBeReadSaysSoInPlainWords) {
  const std::string allowanceSelector = EvmScriptNode::selectorOf("allowance(address,address)");
  const std::string quoterSelector =
      EvmScriptNode::selectorOf("quoteExactInputSingle(address,address,uint24,uint256,uint160)");
  struct Failure {
    std::string name;
    std::function<Json()> allowanceAnswer;  // none: the node cannot be reached at all
    std::string logged;
  };
  const std::vector<Failure> failures = {
      {"header not found", [] () -> Json { throw RpcFailure{-32000, "header not found"}; }, "header not found"},
      {"a gateway's page", [] () -> Json { throw RawReply{Reply{502, "<html>Bad Gateway</html>", "text/html"}}; },
       "HTTP status 502"},
      {"no connection", nullptr, "Connection error"},
  };
  SwapQuoteDouble maya("/mayachain");
  maya.answerHonestly();
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    HttpDouble node;
    node.jsonRpc("/", {
        {"eth_call", [&](const Json& p) -> Json {
           const std::string data = p[0].value("data", "");
           if (data.rfind(quoterSelector, 0) == 0) return "0x" + EvmScriptNode::word(1000000);
           if (data.rfind(allowanceSelector, 0) == 0) return f.allowanceAnswer();
           throw RpcFailure{3, "execution reverted"};
         }},
        {"eth_getTransactionCount", [](const Json&) { return Json("0x0"); }},
        {"eth_estimateGas", [](const Json&) { return Json("0x30d40"); }},
        {"eth_gasPrice", [](const Json&) { return Json("0x3b9aca00"); }},
        {"eth_feeHistory", [](const Json&) {
           return Json::parse(R"({"baseFeePerGas":["0x5","0x6"],"reward":[["0x1","0x2","0x3"]]})");
         }},
    });
    const std::string rpc = f.allowanceAnswer ? node.url() + "/" : unreachableUrl() + "/";
    configureFactory({{"evm.arbitrumRpcUrl", rpc},
                      {"evm.ethereumRpcUrl", rpc},
                      {"swaps.mayaQuoteUrl", maya.url()},
                      {"swaps.mayaNodeUrl", maya.url()}});
    auto lines = captureLog();
    // Without a node nothing can be read, the price first.
    const std::string unreadable = f.allowanceAnswer ? kAllowanceUnreadable : kPriceUnreadable;
    std::vector<std::string> texts;

    GetQuoteParams ask;
    ask.from = SupportedChains::arb;
    ask.to = SupportedChains::usdc;
    ask.amount = "2500";
    ask.address = kWallet;
    const SwapQuote uniswapQuote = SwapFactory(SwapperType::uniswap).quote(ask);
    ASSERT_TRUE(uniswapQuote.error);
    EXPECT_EQ(*uniswapQuote.error, unreadable);
    texts.push_back(*uniswapQuote.error);

    try {
      SwapFactory(SwapperType::uniswap).make(arbToUsdc());
      ADD_FAILURE() << "swapped";
    } catch (const ChainError& e) {
      EXPECT_EQ(std::string(e.what()), unreadable);
      texts.push_back(e.what());
    }

    MakeSwapParams sale = tetherSale();
    sale.shownFee = "100000000000000";
    const SwapResponse mayaSwap = SwapFactory(SwapperType::maya).make(sale);
    ASSERT_TRUE(mayaSwap.error);
    EXPECT_EQ(*mayaSwap.error, kAllowanceUnreadable);
    texts.push_back(*mayaSwap.error);

    ask.from = SupportedChains::usdt;
    ask.to = SupportedChains::btc;
    ask.address = "bc1qdest";
    ask.destination = "bc1qdest";
    ask.fromAddress = kWallet;
    ask.amount = "250000";  // above the network's minimum, so the sale is priced
    const SwapQuote mayaQuote = SwapFactory(SwapperType::maya).quote(ask);
    ASSERT_TRUE(mayaQuote.error);
    EXPECT_EQ(*mayaQuote.error, kFeeNotPriced);
    texts.push_back(*mayaQuote.error);

    for (const std::string& text : texts) {
      for (const char* raw : {"RPCError", "Connection error", "Exception:", "header not found", "Bad Gateway", "HTTP status"})
        EXPECT_EQ(text.find(raw), std::string::npos) << text;
    }
    EXPECT_TRUE(std::any_of(lines->begin(), lines->end(),
                            [&](const std::string& l) { return l.find(f.logged) != std::string::npos; }))
        << "the node's words are logged";
  }
}
