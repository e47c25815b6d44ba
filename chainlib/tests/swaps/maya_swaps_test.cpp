// Maya and THORChain: the quote request and its answers, and the transactions of a swap.
#include "swap_test_support.h"
#include <chainlib/swaps/maya/maya_swaps.h>

#include "doubles/evm_script_node.h"
#include "doubles/swap_quote_double.h"

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;

namespace {

GetQuoteParams quoteParams() {
  GetQuoteParams p;
  p.from = SupportedChains::btc;
  p.to = SupportedChains::eth;
  p.amount = 150000000.7;
  p.address = "bc1qme";
  p.destination = "0xdest";
  p.affiliateBps = 50;
  return p;
}

// A Tether sale for BTC through the router, paying "bc1qdest".
MakeSwapParams tetherSale(double amount) {
  MakeSwapParams p;
  p.from = SupportedChains::usdt;
  p.to = SupportedChains::btc;
  p.amount = amount;
  p.memo = "=:BTC.BTC:bc1qdest";
  p.destination = "bc1qdest";
  p.privateKey = kWalletKey;
  p.inboundAddress = kVault;
  return p;
}

std::string param(const RecordedRequest& r, const std::string& name) {
  auto it = r.params.find(name);
  return it == r.params.end() ? "<absent>" : it->second;
}

}  // namespace

TEST(ThorQuote, SendsTheParametersWithStreamingDefaults) {
  SwapQuoteDouble thor("/thorchain");
  thor.answer(Reply::json(SwapQuoteDouble::typicalQuote()));
  configureFactory({{"swaps.thorNodeUrl", thor.url()}});
  SwapFactory factory(SwapperType::thor);
  SwapQuote q = factory.quote(quoteParams());

  ASSERT_EQ(thor.quoteRequests().size(), 1u);
  const RecordedRequest r = thor.quoteRequests()[0];
  EXPECT_EQ(param(r, "from_asset"), "BTC.BTC");
  EXPECT_EQ(param(r, "to_asset"), "ETH.ETH");
  EXPECT_EQ(param(r, "amount"), "150000000");
  EXPECT_EQ(param(r, "destination"), "0xdest");
  EXPECT_EQ(param(r, "affiliate"), "pelko");
  EXPECT_EQ(param(r, "affiliate_bps"), "50");
  EXPECT_EQ(param(r, "streaming_interval"), "3");
  EXPECT_EQ(param(r, "streaming_quantity"), "0");
  EXPECT_EQ(r.query.rfind("from_asset=BTC.BTC&to_asset=ETH.ETH&amount=150000000&destination=", 0), 0u) << r.query;

  EXPECT_EQ(q.amountOut, 123456789);
  EXPECT_EQ(q.inboundAddress, "bc1qvaultaddressxyz");
  EXPECT_EQ(q.memo, "=:ETH.ETH:0xdest:0/3/0:pelko:50");
  EXPECT_FALSE(q.error);

  auto p = quoteParams();
  p.streamingInterval = 1;
  p.streamingQuantity = 10;
  p.from = SupportedChains::usdt;
  factory.quote(p);
  const RecordedRequest second = thor.quoteRequests().back();
  EXPECT_EQ(param(second, "from_asset"), "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7");
  EXPECT_EQ(param(second, "streaming_interval"), "1");
  EXPECT_EQ(param(second, "streaming_quantity"), "10");
}

TEST(ThorQuote, AnswersOfTheNode) {
  SwapQuoteDouble thor("/thorchain");
  configureFactory({{"swaps.thorNodeUrl", thor.url()}});
  SwapFactory factory(SwapperType::thor);

  // A node error with a JSON body is a quote carrying the error.
  thor.answer(Reply::json(Json{{"error", "amount less than dust threshold"}}, 500));
  SwapQuote failed = factory.quote(quoteParams());
  EXPECT_EQ(failed.error, "amount less than dust threshold");
  EXPECT_FALSE(failed.amountOut);

  thor.answer(Reply::json(SwapQuoteDouble::typicalQuote(), 500));
  EXPECT_EQ(factory.quote(quoteParams()).amountOut, 123456789);

  thor.answer(Reply{502, "<html>bad gateway</html>", "text/html"});
  EXPECT_THROW(factory.quote(quoteParams()), ChainError);
  Json broken = SwapQuoteDouble::typicalQuote();
  broken["fees"].erase("asset");
  thor.answer(Reply::json(broken));
  EXPECT_THROW(factory.quote(quoteParams()), ChainError);

  // THORChain has no fallback: an unreachable node is a quote with only the failure.
  configureFactory({{"swaps.thorNodeUrl", unreachableUrl()}});
  SwapQuote unreachable = factory.quote(quoteParams());
  ASSERT_TRUE(unreachable.error);
  EXPECT_TRUE(unreachable.requestFailed);
  EXPECT_FALSE(unreachable.error->empty());
  EXPECT_EQ(unreachable.error->find("127.0.0.1"), std::string::npos);
  EXPECT_FALSE(unreachable.amountOut || unreachable.memo || unreachable.fees);
}

TEST(MayaQuote, FallsBackOnceToTheNode) {
  SwapQuoteDouble quoteApi("/mayachain"), node("/mayachain");
  node.answer(Reply::json(SwapQuoteDouble::typicalQuote()));
  quoteApi.answer(Reply::json(Json{{"error", "halted"}}, 503));
  SwapFactory factory(SwapperType::maya);

  // The first endpoint answers (even with an error): no fallback.
  configureFactory({{"swaps.mayaQuoteUrl", quoteApi.url()}, {"swaps.mayaNodeUrl", node.url()}});
  EXPECT_EQ(factory.quote(quoteParams()).error, "halted");
  EXPECT_EQ(node.requestCount(), 0u);

  // Unreachable first endpoint: the node's answer is the quote, with the same parameters.
  configureFactory({{"swaps.mayaQuoteUrl", unreachableUrl()}, {"swaps.mayaNodeUrl", node.url()}});
  SwapQuote q = factory.quote(quoteParams());
  EXPECT_EQ(q.amountOut, 123456789);
  ASSERT_EQ(node.quoteRequests().size(), 1u);
  EXPECT_EQ(param(node.quoteRequests()[0], "amount"), "150000000");

  // Both unreachable: one attempt each, the quote carries the failure.
  configureFactory({{"swaps.mayaQuoteUrl", unreachableUrl()}, {"swaps.mayaNodeUrl", unreachableUrl()}});
  SwapQuote none = factory.quote(quoteParams());
  ASSERT_TRUE(none.error);
  EXPECT_TRUE(none.requestFailed);
  EXPECT_FALSE(none.amountOut);
}

TEST(MayaSwap, NativeSalesSendOneTransactionToTheVault) {
  configureFactory({{"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"},
                    {"swaps.thorExplorerTxUrl", "https://thor.example/tx/"}});
  struct Case {
    SwapperType provider;
    SupportedChains sold;
    std::string chain;
    TransactionTypes type;
    std::string link;
  };
  std::vector<Case> cases = {
      {SwapperType::maya, SupportedChains::cacao, "maya", TransactionTypes::deposit, "https://maya.example/tx/C0FFEE1"},
      {SwapperType::thor, SupportedChains::rune, "thor", TransactionTypes::deposit, "https://thor.example/tx/C0FFEE1"},
      {SwapperType::maya, SupportedChains::btc, "bitcoin", TransactionTypes::regular, "https://maya.example/tx/0xbtc"},
      {SwapperType::thor, SupportedChains::ltc, "litecoin", TransactionTypes::regular, "https://thor.example/tx/0xbtc"},
      {SwapperType::thor, SupportedChains::eth, "ethereum", TransactionTypes::regular, "https://thor.example/tx/btc"},
      {SwapperType::maya, SupportedChains::eth, "ethereum", TransactionTypes::regular, "https://maya.example/tx/btc"},
  };
  for (const auto& c : cases) {
    configureFactory({{"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"},
                      {"swaps.thorExplorerTxUrl", "https://thor.example/tx/"}});
    MakeSwapParams p;
    p.from = c.sold;
    p.to = SupportedChains::usdc;
    p.amount = 2500.9;
    p.memo = "=:ETH.USDC:0xabc";
    p.destination = "0xabc";
    p.privateKey = kWalletKey;
    p.inboundAddress = "vault-1";
    SwapResponse r = SwapFactory(c.provider).make(p);
    SCOPED_TRACE(c.chain);
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.explorerUrl, c.link);
    ASSERT_EQ(sentLog().size(), 1u);
    EXPECT_EQ(sentLog()[0].chain, c.chain);
    EXPECT_EQ(sentLog()[0].to, "vault-1");
    EXPECT_EQ(sentLog()[0].amount, "2500");
    EXPECT_EQ(sentLog()[0].memo, "=:ETH.USDC:0xabc");
    EXPECT_EQ(sentLog()[0].type, c.type);
  }
}

TEST(MayaSwap, RefusesWithoutVaultMemoOrAmountAndReportsChainFailures) {
  configureFactory({{"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"}});
  auto base = [] {
    MakeSwapParams p;
    p.from = SupportedChains::btc;
    p.to = SupportedChains::cacao;
    p.amount = 1000;
    p.memo = "=:MAYA.CACAO:maya1x";
    p.destination = "maya1x";
    p.privateKey = kWalletKey;
    p.inboundAddress = "bc1qvault";
    return p;
  };
  SwapFactory maya(SwapperType::maya);
  auto noVault = base();
  noVault.inboundAddress = "";
  auto noMemo = base();
  noMemo.memo.reset();
  auto emptyMemo = base();
  emptyMemo.memo = "";
  auto zero = base();
  zero.amount = 0.4;
  auto badKey = base();
  badKey.privateKey = "00";
  for (auto* p : {&noVault, &noMemo, &emptyMemo, &zero, &badKey}) {
    SwapResponse r = maya.make(*p);
    ASSERT_TRUE(r.error);
    EXPECT_FALSE(r.hash);
    EXPECT_FALSE(r.explorerUrl);
  }
  EXPECT_TRUE(sentLog().empty());

  // No explorer prefix: the hash still comes back, without a link.
  configureFactory({});
  SwapResponse unlinked = maya.make(base());
  EXPECT_EQ(unlinked.hash, "0xbtc");
  EXPECT_FALSE(unlinked.explorerUrl);

  auto pepe = base();
  pepe.from = SupportedChains::pepe;
  EXPECT_THROW(maya.make(pepe), UnimplementedOperation);
}

TEST(MayaSwap, TokenSalesApproveTheRouterThenDeposit) {
  EvmScriptNode node;
  configureFactory({{"evm.ethereumRpcUrl", node.url()}, {"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"}});
  MakeSwapParams p = tetherSale(5000000.9);
  node.setAllowance(EvmScriptNode::word(0));
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(r.error) << *r.error;

  auto sent = node.sent();
  ASSERT_EQ(sent.size(), 2u);
  const std::string usdt = "0xdac17f958d2ee523a2206206994597c13d831ec7";
  const std::string router = "000000000000000000000000e3985e6b61b814f7cdb188766562ba71b446b46d";
  EXPECT_EQ(sent[0].to, usdt);
  EXPECT_EQ(sent[0].selector(), EvmScriptNode::selectorOf("approve(address,uint256)"));
  EXPECT_EQ(sent[0].word(0), router);
  EXPECT_EQ(sent[0].word(1), EvmScriptNode::word(5000000));
  EXPECT_EQ(sent[1].to, "0x" + router.substr(24));
  EXPECT_EQ(sent[1].selector(), EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
  EXPECT_EQ(sent[1].word(0), "00000000000000000000000090f79bf6eb2c4f870365e785982e1f101e93b906");
  EXPECT_EQ(sent[1].word(1), "000000000000000000000000" + usdt.substr(2));
  EXPECT_EQ(sent[1].word(2), EvmScriptNode::word(5000000));
  EXPECT_NE(sent[1].data.find("3d3a4254432e4254433a62633171646573"), std::string::npos);  // the memo
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://maya.example/tx/" + r.hash->substr(2));

  // Enough allowance left: only the deposit goes out.
  SwapResponse again = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(again.error) << *again.error;
  EXPECT_EQ(node.sent().size(), 3u);
  EXPECT_EQ(node.sent().back().selector(),
            EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
}

TEST(MayaSwap, AFailedDepositReportsNoHash) {
  EvmScriptNode node;
  node.revertSelector(EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}, {"swaps.thorExplorerTxUrl", "https://thor.example/tx/"}});
  MakeSwapParams p = tetherSale(10);
  p.from = SupportedChains::arb;
  SwapResponse r = SwapFactory(SwapperType::thor).make(p);
  ASSERT_TRUE(r.error);
  EXPECT_FALSE(r.hash);
  EXPECT_EQ(node.sent().size(), 2u);
}

TEST(MayaSwap, ATetherLeftoverAllowanceIsZeroedBeforeTheNewApproval) {
  EvmScriptNode node;
  node.setAllowance(EvmScriptNode::word(7));
  configureFactory({{"evm.ethereumRpcUrl", node.url()}});
  MakeSwapParams p = tetherSale(100);
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(r.error) << *r.error;
  auto sent = node.sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].word(1), EvmScriptNode::word(0));
  EXPECT_EQ(sent[1].word(1), EvmScriptNode::word(100));
  EXPECT_EQ(sent[2].selector(), EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
}

namespace {

const std::string kPayee = "0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC";
const std::string kStranger = "0x90F79bf6EB2c4f870365E785982E1f101E93b906";
const std::string kUsdcName = "ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48";

struct MemoCase {
  std::optional<std::string> memo;  // none: the answer has no memo member
  std::optional<std::string> refusal;
  SupportedChains to = SupportedChains::eth;
};

std::string lowercase(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Provider {
  SwapperType type;
  std::string prefix, urlSetting;
  SupportedChains native;
};

}  // namespace

TEST(SwapMemo, OnlyASwapOfTheAskedAssetPayingTheAskedAddressIsQuotedOrSent) {
  const std::vector<MemoCase> cases = {
      {"=:ETH.ETH:" + kPayee, {}},
      {"SWAP:ETH.ETH:" + kPayee + ":0/3/0:pelko:30", {}},
      {"s:e:" + kPayee + ":0/1/0", {}},
      {"swap:eth.eth:" + lowercase(kPayee), {}},
      {"=:ETH:" + kPayee + ":0", {}},
      {"=:" + kUsdcName + ":" + kPayee, {}, SupportedChains::usdc},
      {"=:eth.usdc-eb48:" + kPayee, {}, SupportedChains::usdc},
      {"=:ETH.USDC:" + kPayee, {}, SupportedChains::usdc},
      {"=:ETH.ETH:" + kStranger, kMemoWrongAddress},
      {"=:ETH.ETH:" + kPayee + "/" + kStranger, kMemoWrongAddress},
      {"=:ETH.ETH:" + kPayee.substr(0, 41), kMemoWrongAddress},
      {"=:ETH.ETH:me", kMemoWrongAddress},
      {"=:ETH.ETH", kMemoWrongAddress},
      {"=:ETH.ETH::0/3/0", kMemoWrongAddress},
      {"", kMemoWrongAddress},
      {std::nullopt, kMemoWrongAddress},
      {"=:BTC.BTC:" + kPayee, kMemoWrongAsset},
      {"=:b:" + kPayee, kMemoWrongAsset},
      {"=:ETH/ETH:" + kPayee, kMemoWrongAsset},
      {"=:ETH~ETH:" + kPayee, kMemoWrongAsset},
      {"=:" + kUsdcName + ":" + kPayee, kMemoWrongAsset},
      {"=:ETH.USDC-0XDEAD:" + kPayee, kMemoWrongAsset, SupportedChains::usdc},
      {"=:ETH.USDT:" + kPayee, kMemoWrongAsset, SupportedChains::usdc},
      {"+:ETH.ETH:" + kPayee, kMemoWrongAsset},
      {"WITHDRAW:ETH.ETH:" + kPayee, kMemoWrongAsset},
  };
  const std::vector<Provider> providers = {
      {SwapperType::maya, "/mayachain", "swaps.mayaQuoteUrl", SupportedChains::cacao},
      {SwapperType::thor, "/thorchain", "swaps.thorNodeUrl", SupportedChains::rune},
  };
  for (const auto& provider : providers) {
    SwapQuoteDouble api(provider.prefix);
    SwapFactory factory(provider.type);
    for (const auto& c : cases) {
      SCOPED_TRACE(toString(provider.type) + " " + c.memo.value_or("<no memo>"));
      Json answer = SwapQuoteDouble::typicalQuote();
      if (c.memo) answer["memo"] = *c.memo;
      else answer.erase("memo");
      api.answer(Reply::json(answer));
      configureFactory({{provider.urlSetting, api.url()}});
      GetQuoteParams ask = quoteParams();
      ask.to = c.to;
      ask.destination = kPayee;
      SwapQuote quote = factory.quote(ask);
      if (c.refusal) {
        EXPECT_EQ(quote.error, c.refusal);
        EXPECT_FALSE(quote.memo || quote.amountOut || quote.inboundAddress);
      } else {
        EXPECT_FALSE(quote.error) << *quote.error;
        EXPECT_EQ(quote.memo, c.memo);
      }

      // Signed or not: a native deposit, a vault transfer and a router deposit.
      for (SupportedChains sold : {provider.native, SupportedChains::btc, SupportedChains::usdt}) {
        SCOPED_TRACE(toString(sold));
        EvmScriptNode node;
        configureFactory({{"evm.ethereumRpcUrl", node.url()}});
        MakeSwapParams p;
        p.from = sold;
        p.to = c.to;
        p.amount = 1000;
        p.memo = c.memo;
        p.privateKey = kWalletKey;
        p.inboundAddress = kVault;
        p.destination = kPayee;
        SwapResponse r = factory.make(p);
        const std::size_t sent = sentLog().size() + node.sent().size();
        if (c.refusal) {
          ASSERT_TRUE(r.error);
          if (c.memo && !c.memo->empty()) {
            EXPECT_EQ(*r.error, *c.refusal);
          }
          EXPECT_FALSE(r.hash);
          EXPECT_EQ(sent, 0u);
        } else {
          EXPECT_FALSE(r.error) << *r.error;
          EXPECT_EQ(sent, sold == SupportedChains::usdt ? 2u : 1u);
        }
      }
    }
  }
}

TEST(SwapMemo, TheDestinationIsTheOneAskedForOrTheOwnAddress) {
  SwapQuoteDouble api("/thorchain");
  Json answer = SwapQuoteDouble::typicalQuote();
  answer["memo"] = "=:ETH.ETH:" + kPayee;
  api.answer(Reply::json(answer));
  configureFactory({{"swaps.thorNodeUrl", api.url()}});
  SwapFactory thor(SwapperType::thor);

  // No destination asked: the quote must pay the caller's own address.
  GetQuoteParams own = quoteParams();
  own.destination.reset();
  own.address = kPayee;
  EXPECT_FALSE(thor.quote(own).error);
  own.address = kStranger;
  EXPECT_EQ(thor.quote(own).error, kMemoWrongAddress);
  GetQuoteParams empty = quoteParams();
  empty.destination = "";
  EXPECT_EQ(thor.quote(empty).error, kMemoWrongAddress);

  // A swap that names no destination, or an empty one, has nothing to check the memo against.
  for (std::optional<std::string> destination : {std::optional<std::string>(), std::optional<std::string>("")}) {
    MakeSwapParams p;
    p.from = SupportedChains::btc;
    p.to = SupportedChains::eth;
    p.amount = 1000;
    p.memo = "=:ETH.ETH:" + kPayee;
    p.privateKey = kWalletKey;
    p.inboundAddress = kVault;
    p.destination = destination;
    SwapResponse r = thor.make(p);
    EXPECT_EQ(r.error, kMemoWrongAddress);
  }
  EXPECT_TRUE(sentLog().empty());
}

TEST(MayaSwap, ADepositNotMinedWithinTheWaitIsPendingWithItsHash) {
  EvmScriptNode node;
  const std::string deposit = EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)");
  node.holdSelector(deposit);
  configureFactory({{"evm.ethereumRpcUrl", node.url()},
                    {"evm.receiptPollLimitMs", "200"},
                    {"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"}});
  MakeSwapParams p = tetherSale(100);
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  EXPECT_FALSE(r.error) << *r.error;
  EXPECT_TRUE(r.pending);
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://maya.example/tx/" + r.hash->substr(2));
  ASSERT_EQ(node.sent().size(), 2u);
  EXPECT_EQ(node.sent().back().selector(), deposit);

  // An approval still waiting is no swap: a failure, and the deposit is not sent.
  EvmScriptNode approvalHeld;
  approvalHeld.holdSelector(EvmScriptNode::selectorOf("approve(address,uint256)"));
  configureFactory({{"evm.ethereumRpcUrl", approvalHeld.url()}, {"evm.receiptPollLimitMs", "200"}});
  SwapResponse held = SwapFactory(SwapperType::maya).make(p);
  EXPECT_TRUE(held.error);
  EXPECT_FALSE(held.pending);
  EXPECT_EQ(approvalHeld.sent().size(), 1u);
}
