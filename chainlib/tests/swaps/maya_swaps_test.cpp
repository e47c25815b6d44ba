// Maya and THORChain: the quote request and its answers, and the transactions of a swap.
#include "swap_test_support.h"
#include <chainlib/swaps/maya/maya_swaps.h>

#include "doubles/evm_script_node.h"
#include "doubles/swap_quote_double.h"

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;

namespace {

// The base request that the quote tests copy and then change in one or two fields. It sells
// 150000000 base units of BTC, which is 1.5 BTC at eight decimals, and sets no streaming values,
// so those come from the quote code. Destination and fee fit the memo of the typical answer,
// "=:ETH.ETH:0xdest:0/3/0:pelko:50"; changing either here makes that memo fail its check.
GetQuoteParams quoteParams() {
  GetQuoteParams p;
  p.from = SupportedChains::btc;
  p.to = SupportedChains::eth;
  p.amount = "150000000";
  p.address = "bc1qme";
  p.destination = "0xdest";
  p.affiliateBps = 50;
  return p;
}

// A Tether sale for BTC through the router, paying "bc1qdest".
MakeSwapParams tetherSale(const std::string& amount) {
  // The memo stops after the payee, and no affiliate fee, streaming values or expected output are
  // set, so the sale carries no terms for the memo to contradict. The amount is in Tether's base
  // units: with six decimals, "5000000" is 5 USDT.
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

// The marker "<absent>" keeps a parameter that was not sent apart from one sent with an empty
// value, and it shows up readable in a failed comparison.
std::string param(const RecordedRequest& r, const std::string& name) {
  auto it = r.params.find(name);
  return it == r.params.end() ? "<absent>" : it->second;
}

}  // namespace

// Checks the request as the node received it, then the fields read from its answer. The double has
// to exist before configureFactory, because its URL goes into the settings.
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
  // quoteParams sets neither streaming value, so interval 3 and quantity 0 are the defaults of the
  // quote code. The second request below sets 1 and 10 and must see those instead.
  EXPECT_EQ(param(r, "streaming_interval"), "3");
  EXPECT_EQ(param(r, "streaming_quantity"), "0");
  // rfind with start position 0 can match only at the beginning, so this is a prefix test. It
  // fixes the order of the parameters and that the dot in BTC.BTC is sent as it stands, which the
  // lookups by name above can't show.
  EXPECT_EQ(r.query.rfind("from_asset=BTC.BTC&to_asset=ETH.ETH&amount=150000000&destination=", 0), 0u) << r.query;

  // The node sends expected_amount_out as text; the quote holds it as a number.
  EXPECT_EQ(q.amountOut, 123456789);
  EXPECT_EQ(q.inboundAddress, "bc1qvaultaddressxyz");
  EXPECT_EQ(q.memo, "=:ETH.ETH:0xdest:0/3/0:pelko:50");
  EXPECT_FALSE(q.error);

  // The double still answers with a memo for ETH.ETH, which does not fit a purchase of ARB. The
  // returned quote is therefore dropped, and only the request is examined.
  auto p = quoteParams();
  p.streamingInterval = 1;
  p.streamingQuantity = 10;
  p.from = SupportedChains::usdt;
  p.to = SupportedChains::arb;
  factory.quote(p);
  const RecordedRequest second = thor.quoteRequests().back();
  // A token is named by chain, symbol and contract, with the contract in upper case including its
  // 0X.
  EXPECT_EQ(param(second, "from_asset"), "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7");
  // The ARB token by its contract: "ARB.ARB" alone lets the network pick the pool.
  EXPECT_EQ(param(second, "to_asset"), "ARB.ARB-0X912CE59144191C1204E64559FE8253A0E49E6548");
  EXPECT_EQ(param(second, "streaming_interval"), "1");
  EXPECT_EQ(param(second, "streaming_quantity"), "10");
}

// Shows which answers become a quote and which throw. A JSON body is judged by its content, not by
// the HTTP status; a body that can't be read as a quote raises ChainError. The factory object
// outlives the change of settings further down, so the node URL must be looked up at each quote,
// not kept from construction.
TEST(ThorQuote, AnswersOfTheNode) {
  SwapQuoteDouble thor("/thorchain");
  configureFactory({{"swaps.thorNodeUrl", thor.url()}});
  SwapFactory factory(SwapperType::thor);

  // A node error with a JSON body is a quote carrying the error.
  thor.answer(Reply::json(Json{{"error", "amount less than dust threshold"}}, 500));
  SwapQuote failed = factory.quote(quoteParams());
  EXPECT_EQ(failed.error, "amount less than dust threshold");
  EXPECT_FALSE(failed.amountOut);

  // A complete quote sent with status 500 is still a quote, since its body holds no error.
  thor.answer(Reply::json(SwapQuoteDouble::typicalQuote(), 500));
  EXPECT_EQ(factory.quote(quoteParams()).amountOut, 123456789);

  thor.answer(Reply{502, "<html>bad gateway</html>", "text/html"});
  EXPECT_THROW(factory.quote(quoteParams()), ChainError);
  // One missing inner member, the asset of the fees, is enough to reject the whole answer: a
  // partly filled quote must not get through.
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
  // The failure text may reach a user, so it must not contain the host that was tried.
  EXPECT_EQ(unreachable.error->find("127.0.0.1"), std::string::npos);
  // An optional counts as true in || when it holds a value, even 0 or an empty text. One false
  // result therefore proves that none of the three is set.
  EXPECT_FALSE(unreachable.amountOut || unreachable.memo || unreachable.fees);
}

// Current nodes answer a refusal as {"code":3,"message":"...","details":[]} (the words below are a
// THORNode's while ETH trading was halted): the provider's own refusal, never a quote that pays
// another address. The older {"error":"..."} reads the same.
TEST(ThorQuote, ARefusalInTheNodesCurrentFormIsTheProvidersOwn) {
  // The text contains colons and an apostrophe and is expected back unchanged, so it must not be
  // split or escaped on the way.
  const std::string halted =
      "failed to simulate swap: failed to simulate handler: trading is halted, can't process swap: invalid request";
  struct Row {
    Reply reply;
    std::string error;
  };
  // The first two rows differ only in status, 400 against 500, and must read the same. In the
  // third the message is empty, so the error is built from the code: code 2 gives "The node
  // refused the quote (code 2)". Without that the quote would carry an empty error.
  const std::vector<Row> rows = {
      {Reply::json({{"code", 3}, {"message", halted}, {"details", Json::array()}}, 400), halted},
      {Reply::json({{"code", 3}, {"message", halted}, {"details", Json::array()}}, 500), halted},
      {Reply::json({{"code", 2}, {"message", ""}, {"details", Json::array()}}, 500), "The node refused the quote (code 2)"},
      {Reply::json({{"error", "amount less than dust threshold"}}, 400), "amount less than dust threshold"},
  };
  for (const SwapperType type : {SwapperType::thor, SwapperType::maya}) {
    const bool thor = type == SwapperType::thor;
    SwapQuoteDouble node(thor ? "/thorchain" : "/mayachain");
    if (thor) {
      configureFactory({{"swaps.thorNodeUrl", node.url()}});
    } else {
      // Both Maya addresses lead to the same double, so a fallback request would also meet the
      // refusal.
      configureFactory({{"swaps.mayaQuoteUrl", node.url()}, {"swaps.mayaNodeUrl", node.url()}});
    }
    SwapFactory factory(type);
    for (const Row& row : rows) {
      SCOPED_TRACE((thor ? "THORChain: " : "Maya: ") + row.reply.body);
      node.answer(row.reply);
      const SwapQuote quote = factory.quote(quoteParams());
      EXPECT_EQ(quote.error, row.error);
      // The two flags tell failures apart: providerError means that the node answered and refused,
      // requestFailed that no answer was obtained. A refusal must set the first and leave the
      // second unset.
      EXPECT_TRUE(quote.providerError);
      EXPECT_FALSE(quote.requestFailed);
      EXPECT_FALSE(quote.amountOut || quote.memo || quote.fees);
    }
  }
}

// The fallback hangs on whether the first endpoint answers at all, not on what it says. A 503 with
// a JSON error counts as an answer, so asking the node as well would hide the provider's refusal.
// Two separate doubles are used so that their request counts show who was asked.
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
  // The double is reached for the first time in this step, so exactly one request proves that the
  // fallback does not repeat itself.
  ASSERT_EQ(node.quoteRequests().size(), 1u);
  EXPECT_EQ(param(node.quoteRequests()[0], "amount"), "150000000");

  // Both unreachable: one attempt each, the quote carries the failure.
  configureFactory({{"swaps.mayaQuoteUrl", unreachableUrl()}, {"swaps.mayaNodeUrl", unreachableUrl()}});
  SwapQuote none = factory.quote(quoteParams());
  ASSERT_TRUE(none.error);
  EXPECT_TRUE(none.requestFailed);
  EXPECT_FALSE(none.amountOut);
}

// Sells assets that need no token approval, through both providers, and compares the one logged
// transaction with the parameters. A deposit on the network's own chain has type deposit; a
// transfer to a vault has type regular.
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
  // The expected links show how the hash is written into them. Bitcoin and Litecoin keep the hash
  // "0xbtc" as it is, while Ethereum's loses its leading 0x and ends in "btc". The deposits end in
  // "C0FFEE1".
  std::vector<Case> cases = {
      {SwapperType::maya, SupportedChains::cacao, "maya", TransactionTypes::deposit, "https://maya.example/tx/C0FFEE1"},
      {SwapperType::thor, SupportedChains::rune, "thor", TransactionTypes::deposit, "https://thor.example/tx/C0FFEE1"},
      {SwapperType::maya, SupportedChains::btc, "bitcoin", TransactionTypes::regular, "https://maya.example/tx/0xbtc"},
      {SwapperType::thor, SupportedChains::ltc, "litecoin", TransactionTypes::regular, "https://thor.example/tx/0xbtc"},
      {SwapperType::thor, SupportedChains::eth, "ethereum", TransactionTypes::regular, "https://thor.example/tx/btc"},
      {SwapperType::maya, SupportedChains::eth, "ethereum", TransactionTypes::regular, "https://maya.example/tx/btc"},
  };
  for (const auto& c : cases) {
    // Each case expects exactly one entry in the log, so the log has to start empty every time
    // round; setting the factory up again inside the loop provides that.
    configureFactory({{"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"},
                      {"swaps.thorExplorerTxUrl", "https://thor.example/tx/"}});
    MakeSwapParams p;
    p.from = c.sold;
    p.to = SupportedChains::usdc;
    p.amount = "2500";
    p.memo = "=:ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831:0xabc";
    p.destination = "0xabc";
    p.privateKey = kWalletKey;
    // A native deposit names no vault; the others pay their chain's listed vault.
    const std::string vault = SwapQuoteDouble::standardVault(swapAssetChain(c.sold));
    // standardVault gives an empty text for a native deposit. The filler "unused" is then expected
    // in the log as the recipient, which shows that the value is passed on without being looked
    // up.
    p.inboundAddress = vault.empty() ? "unused" : vault;
    SwapResponse r = SwapFactory(c.provider).make(p);
    SCOPED_TRACE(c.chain);
    // The message after << is built only if the check fails, so *r.error is read only when there
    // is an error to read. The same holds for the other checks written this way.
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.explorerUrl, c.link);
    ASSERT_EQ(sentLog().size(), 1u);
    EXPECT_EQ(sentLog()[0].chain, c.chain);
    EXPECT_EQ(sentLog()[0].to, p.inboundAddress);
    EXPECT_EQ(sentLog()[0].amount, "2500");
    EXPECT_EQ(sentLog()[0].memo, *p.memo);
    EXPECT_EQ(sentLog()[0].type, c.type);
  }
}

// Starts from a sale that would succeed and spoils one field at a time, so each refusal has a
// single cause. The settings are made once, so the empty log at the end covers every refused sale
// together.
TEST(MayaSwap, RefusesWithoutVaultMemoOrAmountAndReportsChainFailures) {
  configureFactory({{"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"}});
  auto base = [] {
    MakeSwapParams p;
    p.from = SupportedChains::btc;
    p.to = SupportedChains::cacao;
    p.amount = "1000";
    p.memo = "=:MAYA.CACAO:maya1x";
    p.destination = "maya1x";
    p.privateKey = kWalletKey;
    p.inboundAddress = SwapQuoteDouble::kBtcVault;
    return p;
  };
  SwapFactory maya(SwapperType::maya);
  auto noVault = base();
  noVault.inboundAddress = "";
  auto noMemo = base();
  noMemo.memo.reset();
  auto emptyMemo = base();
  emptyMemo.memo = "";
  auto badKey = base();
  badKey.privateKey = "00";
  std::vector<MakeSwapParams*> refused = {&noVault, &noMemo, &emptyMemo, &badKey};
  std::vector<MakeSwapParams> badAmounts;
  // 79 digits is one more than the longest amount taken. The largest 256-bit number has 78 digits,
  // and the amount test of the quotes accepts 78 nines.
  const std::string tooLong(79, '9');
  // Amounts are plain decimal digits with a value above zero. Signs, fractions, exponents, spaces
  // and hexadecimal are refused instead of being read in part: "1e3" must not become 1, nor
  // "1000.5" become 1000. "00" consists of digits but is still zero.
  for (const std::string& amount :
       std::vector<std::string>{"", "0", "00", "-1000", "+1000", "1000.5", "1e3", " 1000", "0x10", tooLong}) {
    badAmounts.push_back(base());
    badAmounts.back().amount = amount;
  }
  // The pointers are taken after the vector is complete. Taken while it was being filled, they
  // could be left dangling when push_back moves the elements to a larger block.
  for (auto& p : badAmounts) refused.push_back(&p);
  for (auto* p : refused) {
    SCOPED_TRACE("amount '" + p->amount + "'");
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

  // An asset that the provider can't sell is an exception, unlike the refusals above, which come
  // back as a response with an error.
  auto pepe = base();
  pepe.from = SupportedChains::pepe;
  EXPECT_THROW(maya.make(pepe), UnimplementedOperation);
}

// A token reaches the vault through the router contract: the first transaction allows the router
// to take the amount, the second makes it do so. The test reads both calls word by word as the
// node received them.
TEST(MayaSwap, TokenSalesApproveTheRouterThenDeposit) {
  EvmScriptNode node;
  configureFactory({{"evm.ethereumRpcUrl", node.url()}, {"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"}});
  MakeSwapParams p = tetherSale("5000000");
  // An allowance of 0 forces the approval. It also means that nothing has to be reset first, so
  // two transactions are expected and not three.
  node.setAllowance(EvmScriptNode::word(0));
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(r.error) << *r.error;

  auto sent = node.sent();
  ASSERT_EQ(sent.size(), 2u);
  const std::string usdt = "0xdac17f958d2ee523a2206206994597c13d831ec7";
  // An address argument fills a 32-byte word, written as 64 hex digits: 24 zeros and then the 40
  // digits of the address. That is why substr(24) below gives back the plain address.
  const std::string router = "000000000000000000000000e3985e6b61b814f7cdb188766562ba71b446b46d";
  EXPECT_EQ(sent[0].to, usdt);
  EXPECT_EQ(sent[0].selector(), EvmScriptNode::selectorOf("approve(address,uint256)"));
  EXPECT_EQ(sent[0].word(0), router);
  EXPECT_EQ(sent[0].word(1), EvmScriptNode::word(5000000));
  EXPECT_EQ(sent[1].to, "0x" + router.substr(24));
  EXPECT_EQ(sent[1].selector(), EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
  // The arguments of the deposit in order: the vault that receives, the token's contract, and the
  // amount. The amount must equal the one approved above, or the router could take too little or
  // leave an allowance behind.
  EXPECT_EQ(sent[1].word(0), "00000000000000000000000090f79bf6eb2c4f870365e785982e1f101e93b906");
  EXPECT_EQ(sent[1].word(1), "000000000000000000000000" + usdt.substr(2));
  EXPECT_EQ(sent[1].word(2), EvmScriptNode::word(5000000));
  // A string argument is encoded with only its offset in the fourth word and its bytes further
  // back, so the memo is searched for in the whole call data and not read by word number.
  EXPECT_NE(sent[1].data.find("3d3a4254432e4254433a62633171646573"), std::string::npos);  // the memo
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://maya.example/tx/" + r.hash->substr(2));

  // Enough allowance left: only the deposit goes out.
  SwapResponse again = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(again.error) << *again.error;
  // The node keeps its count across both sales, so 2 earlier transactions and 1 new deposit make
  // 3. The allowance is not set again in between: the 5000000 approved by the first sale covers
  // the second.
  EXPECT_EQ(node.sent().size(), 3u);
  EXPECT_EQ(node.sent().back().selector(),
            EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
}

// The approval goes through and the deposit reverts. Two transactions were sent, yet the response
// has an error and no hash, so a caller can't take the reverted deposit for a swap under way.
TEST(MayaSwap, AFailedDepositReportsNoHash) {
  EvmScriptNode node;
  node.revertSelector(EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)"));
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}, {"swaps.thorExplorerTxUrl", "https://thor.example/tx/"}});
  MakeSwapParams p = tetherSale("10");
  p.from = SupportedChains::arb;
  SwapResponse r = SwapFactory(SwapperType::thor).make(p);
  ASSERT_TRUE(r.error);
  EXPECT_FALSE(r.hash);
  EXPECT_EQ(node.sent().size(), 2u);
}

// Tether's contract refuses to change an allowance that is not zero to another that is not zero.
// With 7 left over and 100 needed, the sequence is approve 0, approve 100, deposit: three
// transactions. Without the first, the second would revert.
TEST(MayaSwap, ATetherLeftoverAllowanceIsZeroedBeforeTheNewApproval) {
  EvmScriptNode node;
  node.setAllowance(EvmScriptNode::word(7));
  configureFactory({{"evm.ethereumRpcUrl", node.url()}});
  MakeSwapParams p = tetherSale("100");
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
const std::string kUsdcName = "ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831";
const std::string kEthereumUsdcName = "ETH.USDC-0XA0B86991C6218B36C1D19D4A2E9EB0CE3606EB48";
// What the quote is asked with: streaming 3/0 and 50 bps for us, unless a row says otherwise.
const std::string kTerms = ":0/3/0:pelko:50";

// One memo and the verdict expected for it; an empty refusal means that the memo is accepted. The
// defaults repeat the asset and the fee of quoteParams, so most rows need only the first two
// members.
struct MemoCase {
  std::optional<std::string> memo;  // none: the answer has no memo member
  std::optional<std::string> refusal;
  SupportedChains to = SupportedChains::eth;
  int affiliateBps = 50;
};

// The cast to unsigned char is needed because tolower is undefined for a negative value other than
// EOF, and a plain char may be negative.
std::string lowercase(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What the tests need to run the same rows against either network: the path prefix of the double,
// the setting that is pointed at it, and the asset that is deposited without a vault.
struct Provider {
  SwapperType type;
  std::string prefix, urlSetting;
  SupportedChains native;
};

// The vault a sale of `sold` pays: its chain's listed one ("" for a native deposit).
std::string vaultOf(SupportedChains sold) { return SwapQuoteDouble::standardVault(swapAssetChain(sold)); }

}  // namespace

// Each memo is tried twice: as the answer to a quote, and directly as the memo of a swap. The
// second way does not depend on the first, so the swap has to make the same check itself and must
// send nothing for a memo that the quote refuses.
TEST(SwapMemo, OnlyASwapOfTheAskedAssetPayingTheAskedAddressWithTheAskedTermsIsQuotedOrSent) {
  // A memo reads action, asset, payee, limit with streaming, affiliate, fee. In ":0/3/0:pelko:50"
  // the limit is 0, the interval 3, the quantity 0 and the fee 50. Limit 123456789 equals the
  // expected output and passes; 123456790 is one above and fails. The 24-digit limit exceeds 64
  // bits and must be refused as too high, not wrap round to a small number. The fee is compared as
  // written, so "050" is not "50".
  const std::vector<MemoCase> cases = {
      {"=:ETH.ETH:" + kPayee + kTerms, {}},
      {"SWAP:ETH.ETH:" + kPayee + kTerms, {}},
      {"s:e:" + kPayee + kTerms, {}},
      {"swap:eth.eth:" + lowercase(kPayee) + kTerms, {}},
      {"=:ETH.ETH:" + kPayee + ":12345:pelko:50", {}},
      {"=:ETH.ETH:" + kPayee + "::pelko:50", {}},
      // A limit up to the output the quote expects (123456789) guards it; one above can only refund.
      {"=:ETH.ETH:" + kPayee + ":123456789/3/0:pelko:50", {}},
      {"=:ETH.ETH:" + kPayee + ":123456790/3/0:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":999999999999999999999999/3/0:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":999999999999999999999999:pelko:50", kMemoWrongTerms},
      {"=:" + kUsdcName + ":" + kPayee + kTerms, {}, SupportedChains::usdc},
      {"=:" + lowercase(kUsdcName) + ":" + kPayee + kTerms, {}, SupportedChains::usdc},
      {"=:ARB.ARB-0X912CE59144191C1204E64559FE8253A0E49E6548:" + kPayee + kTerms, {}, SupportedChains::arb},
      {"=:arb.arb-0x912ce59144191c1204e64559fe8253a0e49e6548:" + kPayee + kTerms, {}, SupportedChains::arb},
      // No fee asked: no affiliate part, or our own with 0.
      {"=:ETH.ETH:" + kPayee, {}, SupportedChains::eth, 0},
      {"=:ETH.ETH:" + kPayee + ":0/3/0", {}, SupportedChains::eth, 0},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:pelko:0", {}, SupportedChains::eth, 0},
      {"=:ETH.ETH:" + kStranger + kTerms, kMemoWrongAddress},
      {"=:ETH.ETH:" + kPayee + "/" + kStranger + kTerms, kMemoWrongAddress},
      {"=:ETH.ETH:" + kPayee.substr(0, 41) + kTerms, kMemoWrongAddress},
      {"=:ETH.ETH:me" + kTerms, kMemoWrongAddress},
      {"=:ETH.ETH", kMemoWrongAddress},
      {"=:ETH.ETH::0/3/0:pelko:50", kMemoWrongAddress},
      {"", kMemoWrongAddress},
      {std::nullopt, kMemoWrongAddress},
      {"=:BTC.BTC:" + kPayee + kTerms, kMemoWrongAsset},
      {"=:b:" + kPayee + kTerms, kMemoWrongAsset},
      {"=:ETH/ETH:" + kPayee + kTerms, kMemoWrongAsset},
      {"=:ETH~ETH:" + kPayee + kTerms, kMemoWrongAsset},
      {"=:" + kUsdcName + ":" + kPayee + kTerms, kMemoWrongAsset},
      // Only the full name or a short code: a bare chain ("ARB" is ARB.ETH there), a symbol
      // alone, a cut contract, or the Ethereum token lets the network pick another pool.
      {"=:ETH:" + kPayee + kTerms, kMemoWrongAsset},
      {"=:ARB:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::arb},
      {"=:ARB.ARB:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::arb},
      {"=:arb.arb:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::arb},
      {"=:ARB.ETH:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::arb},
      {"=:ARB.ARB-0X912CE59144191C1204E64559FE8253A0E49E654:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::arb},
      {"=:ARB.ARB-6548:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::arb},
      {"=:ARB.USDC:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::usdc},
      {"=:arb.usdc-5831:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::usdc},
      {"=:" + kEthereumUsdcName + ":" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::usdc},
      {"=:ARB.USDC-0XDEAD:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::usdc},
      {"=:ARB.USDT:" + kPayee + kTerms, kMemoWrongAsset, SupportedChains::usdc},
      {"+:ETH.ETH:" + kPayee + kTerms, kMemoWrongAsset},
      {"WITHDRAW:ETH.ETH:" + kPayee + kTerms, kMemoWrongAsset},
      // After the payee: exactly the streaming values and the affiliate fee asked, nothing more.
      {"=:ETH.ETH:" + kPayee, kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:pelko", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:pelko:30", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:pelko:050", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:PELKO:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:thief:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:pelko/thief:50/50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + kTerms + ":" + kStranger, kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + kTerms + ":0x1111111111111111111111111111111111111111:" + kStranger + ":0",
       kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/1/0:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/7:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":1e6/3/0:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":-5:pelko:50", kMemoWrongTerms},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:thief:0", kMemoWrongTerms, SupportedChains::eth, 0},
      {"=:ETH.ETH:" + kPayee + ":0/3/0:pelko:30", kMemoWrongTerms, SupportedChains::eth, 0},
  };
  const std::vector<Provider> providers = {
      {SwapperType::maya, "/mayachain", "swaps.mayaQuoteUrl", SupportedChains::cacao},
      {SwapperType::thor, "/thorchain", "swaps.thorNodeUrl", SupportedChains::rune},
  };
  for (const auto& provider : providers) {
    SwapQuoteDouble api(provider.prefix);
    SwapFactory factory(provider.type);
    for (const auto& c : cases) {
      SCOPED_TRACE(toString(provider.type) + " " + c.memo.value_or("<no memo>") + " bps " +
                   std::to_string(c.affiliateBps));
      Json answer = SwapQuoteDouble::typicalQuote();
      // A missing memo and an empty one are different answers, so the member is removed instead of
      // being set to an empty text.
      if (c.memo) answer["memo"] = *c.memo;
      else answer.erase("memo");
      api.answer(Reply::json(answer));
      configureFactory({{provider.urlSetting, api.url()}});
      GetQuoteParams ask = quoteParams();
      ask.to = c.to;
      ask.destination = kPayee;
      ask.affiliateBps = c.affiliateBps;
      SwapQuote quote = factory.quote(ask);
      if (c.refusal) {
        EXPECT_EQ(quote.error, c.refusal);
        // A refused quote must not carry the memo or the vault along with its error, or a caller
        // who overlooks the error could still pay.
        EXPECT_FALSE(quote.memo || quote.amountOut || quote.inboundAddress);
      } else {
        EXPECT_FALSE(quote.error) << *quote.error;
        EXPECT_EQ(quote.memo, c.memo);
      }

      // Signed or not: a native deposit, a vault transfer and a router deposit.
      for (SupportedChains sold : {provider.native, SupportedChains::btc, SupportedChains::usdt}) {
        SCOPED_TRACE(toString(sold));
        // A new node for each sale, so neither an approval nor a transaction of an earlier row is
        // counted here.
        EvmScriptNode node;
        configureFactory({{"evm.ethereumRpcUrl", node.url()}});
        MakeSwapParams p;
        p.from = sold;
        p.to = c.to;
        p.amount = "1000";
        p.memo = c.memo;
        p.privateKey = kWalletKey;
        p.inboundAddress = vaultOf(sold);
        p.destination = kPayee;
        p.affiliateBps = c.affiliateBps;
        // The swap is told the terms that the quote was asked with, since it compares the memo
        // against them. The expected output below gives the upper bound for the memo's limit.
        p.streamingInterval = 3;
        p.streamingQuantity = 0;
        p.expectedAmountOut = SwapQuoteDouble::typicalQuote()["expected_amount_out"].get<std::string>();
        SwapResponse r = factory.make(p);
        // Transactions are recorded in two places: the token sale ends up at the scripted node,
        // the other two in the log. The sum catches a transaction sent by either route.
        const std::size_t sent = sentLog().size() + node.sent().size();
        if (c.refusal) {
          ASSERT_TRUE(r.error);
          // Without a memo, or with an empty one, the swap must fail, but its words may differ
          // from the quote's, so they are compared only for a memo that has text.
          if (c.memo && !c.memo->empty()) {
            EXPECT_EQ(*r.error, *c.refusal);
          }
          EXPECT_FALSE(r.hash);
          EXPECT_EQ(sent, 0u);
        } else {
          EXPECT_FALSE(r.error) << *r.error;
          // The Tether sale needs an approval and a deposit, hence 2; the native deposit and the
          // Bitcoin transfer are one transaction each.
          EXPECT_EQ(sent, sold == SupportedChains::usdt ? 2u : 1u);
        }
      }
    }
  }
}

// Here the swap parameters leave out the fee, the streaming values and the expected output. The
// check falls back to fixed bounds instead of being skipped.
TEST(SwapMemo, ASwapThatNoLongerKnowsTheAskedFeeTakesOnlyOurOwnAffiliateUpToItsFee) {
  struct Case {
    std::string terms;
    bool sent;
  };
  // With no fee given, our own affiliate is taken up to 30: ":pelko:30" is sent and ":pelko:31"
  // refused. With no streaming values given, interval 1 passes as well as 3. Another affiliate's
  // name or an extra part at the end is refused in any case.
  const std::vector<Case> cases = {
      {"", true},
      {":0/1/0", true},
      {":0/3/0:pelko:0", true},
      {":0/1/0:pelko:30", true},
      {":0/3/0:pelko:31", false},
      {":0/3/0:thief:30", false},
      {":0/3/0:pelko:30:extra", false},
      // Without the quote's expected output no limit can be checked, so none above 0 is taken.
      {":1/1/0:pelko:30", false},
  };
  SwapFactory thor(SwapperType::thor);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terms);
    configureFactory({});
    MakeSwapParams p;
    p.from = SupportedChains::btc;
    p.to = SupportedChains::eth;
    p.amount = "1000";
    p.memo = "=:ETH.ETH:" + kPayee + c.terms;
    p.privateKey = kWalletKey;
    p.inboundAddress = vaultOf(SupportedChains::btc);
    p.destination = kPayee;
    SwapResponse r = thor.make(p);
    if (c.sent) {
      EXPECT_FALSE(r.error) << *r.error;
    } else {
      EXPECT_EQ(r.error, kMemoWrongTerms);
    }
    EXPECT_EQ(sentLog().size(), c.sent ? 1u : 0u);
  }
}

// The memo pays kPayee throughout, while the address it is held against changes. That shows which
// field of the request decides.
TEST(SwapMemo, TheDestinationIsTheOneAskedForOrTheOwnAddress) {
  SwapQuoteDouble api("/thorchain");
  Json answer = SwapQuoteDouble::typicalQuote();
  answer["memo"] = "=:ETH.ETH:" + kPayee + kTerms;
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
  // An empty destination is not the same as none: it does not fall back to the caller's own
  // address, so no payee can match it.
  GetQuoteParams empty = quoteParams();
  empty.destination = "";
  EXPECT_EQ(thor.quote(empty).error, kMemoWrongAddress);

  // A swap that names no destination, or an empty one, has nothing to check the memo against.
  for (std::optional<std::string> destination : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // The swap has no fallback at all. Even with a memo that is otherwise in order, an absent or
    // empty destination ends in a refusal, and the log stays empty.
    MakeSwapParams p;
    p.from = SupportedChains::btc;
    p.to = SupportedChains::eth;
    p.amount = "1000";
    p.memo = "=:ETH.ETH:" + kPayee + kTerms;
    p.privateKey = kWalletKey;
    p.inboundAddress = vaultOf(SupportedChains::btc);
    p.destination = destination;
    SwapResponse r = thor.make(p);
    EXPECT_EQ(r.error, kMemoWrongAddress);
  }
  EXPECT_TRUE(sentLog().empty());
}

// Waiting too long is not a failure of the deposit: it has been sent and may still be mined. The
// response therefore has no error but is pending and keeps the hash and link, so that the caller
// can follow it and does not sell a second time. The poll limit of 200 ms keeps the test short.
TEST(MayaSwap, ADepositNotMinedWithinTheWaitIsPendingWithItsHash) {
  EvmScriptNode node;
  const std::string deposit = EvmScriptNode::selectorOf("depositWithExpiry(address,address,uint256,string,uint256)");
  node.holdSelector(deposit);
  configureFactory({{"evm.ethereumRpcUrl", node.url()},
                    {"evm.receiptPollLimitMs", "200"},
                    {"swaps.mayaExplorerTxUrl", "https://maya.example/tx/"}});
  MakeSwapParams p = tetherSale("100");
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
  // Only the approval was sent, so no funds are on their way to the vault. Reporting this as
  // pending would promise a swap that does not exist.
  EXPECT_TRUE(held.error);
  EXPECT_FALSE(held.pending);
  EXPECT_EQ(approvalHeld.sent().size(), 1u);
}

namespace {

// The standard list with `change` applied to the entry of `chain`.
Json vaultsWith(const std::string& chain, const std::function<void(Json&)>& change) {
  // The change works on a copy of the standard list, through a reference to the entry. The other
  // chains' entries stay as they are, and if the chain is not listed the list comes back
  // unchanged.
  Json list = SwapQuoteDouble::standardVaults();
  for (Json& entry : list)
    if (entry["chain"] == chain) change(entry);
  return list;
}

}  // namespace

// The vault in a quote is believed only if the network's own list of vaults confirms it. Every row
// runs for two providers and three sold assets, first as a quote and then as a swap with the same
// vault. The swap checks again by itself, since the list may have changed and its parameters need
// not come from a quote.
TEST(SwapVault, OnlyTheVaultAndRouterTheNetworkListsForAChainNotHaltedArePaid) {
  struct Case {
    std::string name;
    // The network's answer for the sold asset's chain.
    std::function<Reply(const std::string& chain)> list;
    // The quote's vault and router, from the listed ones of the standard list.
    std::function<std::string(const std::string& vault)> inbound;
    std::function<std::string(const std::string& router)> router;
    // What the quote and the swap say, by the chain: none is success.
    std::function<std::optional<std::string>(const std::string& chain, bool viaRouter)> quoteError, swapError;
  };
  auto none = [](const std::string&, bool) { return std::optional<std::string>(); };
  // The text is captured by value because the returned function outlives the parameter.
  auto always = [](std::string text) {
    return [text](const std::string&, bool) { return std::optional<std::string>(text); };
  };
  auto halted = [](const std::string& chain, bool) { return std::optional<std::string>(chainHaltedText(chain)); };
  auto standard = [](const std::string&) { return Reply::json(SwapQuoteDouble::standardVaults()); };
  // Sets one flag to true on the sold chain's entry and leaves the rest. Each of the three flags
  // is tried alone, so any one of them must be enough to stop the sale.
  auto withFlag = [](const char* flag) {
    return [flag](const std::string& chain) {
      return Reply::json(vaultsWith(chain, [flag](Json& e) { e[flag] = true; }));
    };
  };
  // The columns are the network's list, the quote's vault, the quote's router, then the error of
  // the quote and that of the swap. Empty braces in the second or third column keep the listed
  // value. Where the last two columns differ, the quote and the swap look at different things.
  const std::vector<Case> cases = {
      {"honest", standard, {}, {}, none, none},
      {"forged vault", standard, [](const std::string& v) { return v.rfind("0x", 0) == 0 ? kPayee : "bc1qforged"; }, {},
       always(kVaultNotListed), always(kVaultNotListed)},
      {"vault in lower case", standard, [](const std::string& v) { return lowercase(v); }, {}, none, none},
      {"vault in upper case", standard,
       [](const std::string& v) {
         // Only the digits after 0x are raised, as in 0xab to 0xAB, so the prefix stays valid.
         // Case carries no more than a checksum in an Ethereum address, so that vault still
         // matches. A Bitcoin address is compared exactly: upper case fails, and the lower-case
         // row above passes because the listed vault is already written that way.
         std::string u = v;
         for (auto& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return v.rfind("0x", 0) == 0 ? "0x" + u.substr(2) : u;
       },
       {},
       [](const std::string& chain, bool) {
         return chain == "BTC" ? std::optional<std::string>(kVaultNotListed) : std::nullopt;
       },
       [](const std::string& chain, bool) {
         return chain == "BTC" ? std::optional<std::string>(kVaultNotListed) : std::nullopt;
       }},
      {"halted", withFlag("halted"), {}, {}, halted, halted},
      {"chain trading paused", withFlag("chain_trading_paused"), {}, {}, halted, halted},
      {"global trading paused", withFlag("global_trading_paused"), {}, {}, halted, halted},
      {"chain missing",
       [](const std::string& chain) {
         Json list = Json::array();
         for (const Json& e : SwapQuoteDouble::standardVaults())
           if (e["chain"] != chain) list.push_back(e);
         return Reply::json(list);
       },
       {}, {}, always(kVaultNotListed), always(kVaultNotListed)},
      {"forged router in the quote", standard, {},
       [](const std::string&) { return std::string("0x2222222222222222222222222222222222222222"); },
       always(kRouterNotListed), none},
      // The quote names the network's router, but the token's configured one differs from it.
      {"the network lists another router",
       [](const std::string& chain) {
         // An entry without a router, such as Bitcoin's, must not gain one here, hence the test.
         // The quote then agrees with the list and passes. The token sale fails, because the
         // configured router is no longer the listed one; direct transfers don't use a router and
         // go through.
         return Reply::json(vaultsWith(chain, [](Json& e) {
           if (e.contains("router")) e["router"] = "0x2222222222222222222222222222222222222222";
         }));
       },
       {},
       [](const std::string& r) { return r.empty() ? r : std::string("0x2222222222222222222222222222222222222222"); },
       none,
       [](const std::string&, bool viaRouter) {
         return viaRouter ? std::optional<std::string>(kRouterNotListed) : std::nullopt;
       }},
      {"the network lists no router",
       [](const std::string& chain) { return Reply::json(vaultsWith(chain, [](Json& e) { e.erase("router"); })); },
       {}, [](const std::string&) { return std::string(); }, none,
       [](const std::string&, bool viaRouter) {
         return viaRouter ? std::optional<std::string>(kRouterNotListed) : std::nullopt;
       }},
      // Hostile answers: unreadable, never a guess.
      {"not a list", [](const std::string&) { return Reply::json(Json{{"ETH", SwapQuoteDouble::kEvmVault}}); }, {}, {},
       always(kVaultListUnreadable), always(kVaultListUnreadable)},
      {"halted as text",
       [](const std::string& chain) { return Reply::json(vaultsWith(chain, [](Json& e) { e["halted"] = "false"; })); },
       {}, {}, always(kVaultListUnreadable), always(kVaultListUnreadable)},
      {"address as a number",
       [](const std::string& chain) { return Reply::json(vaultsWith(chain, [](Json& e) { e["address"] = 5; })); }, {},
       {}, always(kVaultListUnreadable), always(kVaultListUnreadable)},
      {"the chain twice, another vault second",
       [](const std::string& chain) {
         // Two entries for one chain that name different vaults leave no way to tell which is
         // right. The whole list is refused instead of the first or last entry being taken.
         Json list = SwapQuoteDouble::standardVaults();
         list.push_back(SwapQuoteDouble::vaultEntry(chain, "0x2222222222222222222222222222222222222222"));
         return Reply::json(list);
       },
       {}, {}, always(kVaultListUnreadable), always(kVaultListUnreadable)},
      {"endless list",
       [](const std::string&) {
         // 300 entries on top of the standard ones, each well formed. The list is refused for its
         // length alone, although the sold chain's entry in it is correct.
         Json list = SwapQuoteDouble::standardVaults();
         for (int i = 0; i < 300; ++i) list.push_back(SwapQuoteDouble::vaultEntry("X" + std::to_string(i), "x"));
         return Reply::json(list);
       },
       {}, {}, always(kVaultListUnreadable), always(kVaultListUnreadable)},
      {"deep nesting",
       [](const std::string&) { return Reply{200, std::string(100, '[') + std::string(100, ']')}; }, {}, {},
       always(kVaultListUnreadable), always(kVaultListUnreadable)},
      {"node error",
       [](const std::string&) { return Reply::json(SwapQuoteDouble::standardVaults(), 500); }, {}, {},
       always(kVaultListUnreadable), always(kVaultListUnreadable)},
  };
  const std::vector<Provider> providers = {
      {SwapperType::maya, "/mayachain", "swaps.mayaNodeUrl", SupportedChains::cacao},
      {SwapperType::thor, "/thorchain", "swaps.thorNodeUrl", SupportedChains::rune},
  };
  for (const auto& provider : providers) {
    SwapFactory factory(provider.type);
    for (const auto& c : cases) {
      // A native ether transfer to the vault, a router deposit of a token, a Bitcoin transfer.
      for (SupportedChains sold : {SupportedChains::eth, SupportedChains::usdt, SupportedChains::btc}) {
        const std::string chain = swapAssetChain(sold);
        const bool viaRouter = sold == SupportedChains::usdt;
        SCOPED_TRACE(toString(provider.type) + " " + c.name + " " + toString(sold));
        // A new double for each sale, because its vault requests are counted at the end.
        SwapQuoteDouble network(provider.prefix);
        network.answerVaults(c.list(chain));
        // Stays empty for a chain whose entry has no router; the answer then leaves the member out
        // instead of sending an empty text.
        std::string listedRouter;
        for (const Json& e : SwapQuoteDouble::standardVaults())
          if (e["chain"] == chain && e.contains("router")) listedRouter = e["router"];
        // An empty function leaves the listed one.
        const std::string listedInbound = SwapQuoteDouble::standardVault(chain);
        const std::string inbound = c.inbound ? c.inbound(listedInbound) : listedInbound;
        const std::string router = c.router ? c.router(listedRouter) : listedRouter;
        Json answer = SwapQuoteDouble::typicalQuote();
        answer["memo"] = "=:ETH.ETH:0xdest" + kTerms;
        answer["inbound_address"] = inbound;
        if (!router.empty()) answer["router"] = router;
        network.answer(Reply::json(answer));

        EvmScriptNode node;
        // The quote address and the provider's node address both lead to this double, so it serves
        // the quote as well as the vault list.
        configureFactory({{"swaps.mayaQuoteUrl", network.url()},
                          {provider.urlSetting, network.url()},
                          {"evm.ethereumRpcUrl", node.url()}});
        GetQuoteParams ask = quoteParams();
        ask.from = sold;
        SwapQuote quote = factory.quote(ask);
        EXPECT_EQ(quote.error, c.quoteError(chain, viaRouter));
        if (!quote.error) {
          EXPECT_EQ(quote.inboundAddress, inbound);
        } else {
          EXPECT_FALSE(quote.inboundAddress || quote.memo);
        }

        // The vault is passed from the quote's answer into the swap, but no router is. That is why
        // the row with a forged router in the quote expects an error from the quote and none from
        // the swap.
        MakeSwapParams p;
        p.from = sold;
        p.to = SupportedChains::eth;
        p.amount = "1000";
        p.memo = answer["memo"].get<std::string>();
        p.privateKey = kWalletKey;
        p.inboundAddress = inbound;
        p.destination = "0xdest";
        p.affiliateBps = 50;
        SwapResponse r = factory.make(p);
        const auto expected = c.swapError(chain, viaRouter);
        EXPECT_EQ(r.error, expected);
        const std::size_t sent = sentLog().size() + node.sent().size();
        if (expected) {
          EXPECT_FALSE(r.hash);
          EXPECT_EQ(sent, 0u);
        } else {
          EXPECT_TRUE(r.hash);
          EXPECT_EQ(sent, viaRouter ? 2u : 1u);
          if (!viaRouter) EXPECT_EQ(sentLog().at(0).to, inbound);
        }
        // The list was asked of the network's own node: once for the quote, then before each
        // signature (the approval and the router deposit of a token each have one).
        EXPECT_EQ(network.vaultRequests().size(), expected || !viaRouter ? 2u : 3u);
      }
    }
  }
}

// The list is set to fail with status 500, so a sale that asked for it would be refused. The
// deposit succeeds and the list is not requested, because a deposit on the network's own chain has
// no vault to compare.
TEST(SwapVault, ANativeDepositNamesNoVaultAndAsksForNoList) {
  SwapQuoteDouble network("/thorchain");
  network.answerVaults(Reply{500, "down"});
  configureFactory({{"swaps.thorNodeUrl", network.url()}});
  MakeSwapParams p;
  p.from = SupportedChains::rune;
  p.to = SupportedChains::eth;
  p.amount = "1000";
  p.memo = "=:ETH.ETH:0xdest" + kTerms;
  p.privateKey = kWalletKey;
  p.destination = "0xdest";
  p.affiliateBps = 50;
  SwapResponse r = SwapFactory(SwapperType::thor).make(p);
  EXPECT_FALSE(r.error) << *r.error;
  EXPECT_EQ(sentLog().size(), 1u);
  EXPECT_TRUE(network.vaultRequests().empty());
}

// The amount must stay text from the caller to the request. Reading it as a floating-point number
// would change the last digits of large amounts.
TEST(MayaQuote, TheRequestCarriesTheAmountDigitForDigit) {
  SwapQuoteDouble thor("/thorchain");
  thor.answerHonestly();
  configureFactory({{"swaps.thorNodeUrl", thor.url()}});
  SwapFactory factory(SwapperType::thor);
  struct Case {
    std::string amount, sent;
  };
  // 12345678901234567 has no double; the nearest is 12345678901234568.
  for (const Case& c : std::vector<Case>{{"12345678901234567", "12345678901234567"},
                                         {"0012345678", "12345678"},
                                         {std::string(78, '9'), std::string(78, '9')}}) {
    // Leading zeros are the one change made: "0012345678" is sent as "12345678". The row of 78
    // nines does not fit 64 or even 256 bits and still goes out complete.
    GetQuoteParams p = quoteParams();
    p.amount = c.amount;
    EXPECT_FALSE(factory.quote(p).error);
    EXPECT_EQ(param(thor.quoteRequests().back(), "amount"), c.sent);
  }
  // The count is taken before the unusable amounts and compared after them. It must not move:
  // these amounts are refused before the node is asked.
  const std::size_t asked = thor.quoteRequests().size();
  for (const std::string& bad : std::vector<std::string>{"", "0", "-5", "+5", "1.5", "1e8", " 5", std::string(79, '9')}) {
    GetQuoteParams p = quoteParams();
    p.amount = bad;
    EXPECT_EQ(factory.quote(p).error, kInvalidSwapAmount) << bad;
  }
  EXPECT_EQ(thor.quoteRequests().size(), asked);
}

namespace {

// Opening a file that does not exist raises nothing here: the text just stays empty, and the
// parser is the first to meet it.
Json answerFile(const std::string& name) {
  std::ifstream in(std::string(PELKO_SWAP_ANSWERS_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// A sale of 1000 base units of BTC signed on `memo`, paying kPayee through the listed vault.
MakeSwapParams bitcoinSale(const std::string& memo, SupportedChains to) {
  // The terms match a memo ending in ":0/3/0": streaming 3 and 0, no fee and so no affiliate part.
  // An expected output of "1" is enough, since a limit of 0 lies below it.
  MakeSwapParams p;
  p.from = SupportedChains::btc;
  p.to = to;
  p.amount = "1000";
  p.memo = memo;
  p.privateKey = kWalletKey;
  p.inboundAddress = SwapQuoteDouble::kBtcVault;
  p.destination = kPayee;
  p.affiliateBps = 0;
  p.streamingInterval = 3;
  p.streamingQuantity = 0;
  p.expectedAmountOut = "1";
  return p;
}

// A BTC sale to `to` whose quote answer carries `memo`: quoted and sent once with that memo, or
// refused with `refusal` at the quote and again at the signature, nothing sent.
void expectQuoteAndSale(SwapFactory& factory, SupportedChains to, const std::string& memo,
                        const std::optional<std::string>& refusal) {
  // The caller must configure the factory before each call, because the log is expected to hold
  // exactly one entry or none. The sale is made even when the quote was refused, so the check
  // before signing is tested on its own.
  GetQuoteParams ask = quoteParams();
  ask.to = to;
  ask.destination = kPayee;
  ask.affiliateBps = 0;
  const SwapQuote quote = factory.quote(ask);
  // Two optionals are compared: they are equal if both are empty or both hold the same text, so
  // one line covers success and refusal.
  EXPECT_EQ(quote.error, refusal);
  if (!refusal) {
    EXPECT_EQ(quote.memo, memo);
  }
  const SwapResponse swap = factory.make(bitcoinSale(memo, to));
  EXPECT_EQ(swap.error, refusal);
  EXPECT_EQ(sentLog().size(), refusal ? 0u : 1u);
}

}  // namespace

// From a BTC, ETH or DASH source the Maya node names the bought asset by its short code, one or
// two letters from the node's own table; each reads as its asset and as no other.
TEST(MayaQuote, EveryShortCodeOfTheNetworkReadsAsItsAsset) {
  struct Row {
    std::string code;
    SupportedChains to;
    std::optional<std::string> refusal;
  };
  // Several codes appear twice with different assets: "c" is right for CACAO and wrong for RUNE,
  // "k" right for KUJI and wrong for USK. A code must match the asset asked for; being a known
  // code is not enough. Case does not matter, as "C" shows, and CACAO also answers to the longer
  // "mc".
  const std::vector<Row> rows = {
      {"a", SupportedChains::arb_eth, {}},
      {"b", SupportedChains::btc, {}},
      {"c", SupportedChains::cacao, {}},
      {"d", SupportedChains::dash, {}},
      {"e", SupportedChains::eth, {}},
      {"k", SupportedChains::kuji, {}},
      {"r", SupportedChains::rune, {}},
      {"C", SupportedChains::cacao, {}},
      {"ae", SupportedChains::arb_eth, {}},
      {"ac", SupportedChains::usdc, {}},
      {"et", SupportedChains::usdt, {}},
      {"ku", SupportedChains::usk, {}},
      {"mc", SupportedChains::cacao, {}},
      {"tr", SupportedChains::rune, {}},
      {"kk", SupportedChains::kuji, {}},
      {"dd", SupportedChains::dash, {}},
      // Another asset's code, or a letter the network does not define for this one.
      {"c", SupportedChains::rune, kMemoWrongAsset},
      {"k", SupportedChains::usk, kMemoWrongAsset},
      {"a", SupportedChains::arb, kMemoWrongAsset},
      {"m", SupportedChains::cacao, kMemoWrongAsset},
      {"x", SupportedChains::btc, kMemoWrongAsset},
      {"z", SupportedChains::btc, kMemoWrongAsset},
      {"ec", SupportedChains::usdc, kMemoWrongAsset},
  };
  SwapQuoteDouble maya("/mayachain");
  SwapFactory factory(SwapperType::maya);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code + " for " + toString(row.to));
    // The answer is read afresh for each row and only its memo replaced, so no change carries over
    // into the next one.
    Json answer = answerFile("maya_quote_btc_cacao.json");
    const std::string memo = "=:" + row.code + ":" + kPayee + ":0/3/0";
    answer["memo"] = memo;
    maya.answer(Reply::json(answer));
    configureFactory({{"swaps.mayaQuoteUrl", maya.url()}});
    expectQuoteAndSale(factory, row.to, memo, row.refusal);
  }
  // The network's codes of assets the wallet does not offer are known too, so they read as theirs.
  MayaSwaps swaps;
  // A quote can't show this, since a code that is unknown and a code of some other asset both end
  // in the same refusal. The table is therefore read directly.
  EXPECT_EQ(swaps.shortAssetCodes().at("x"), "XRD.XRD");
  EXPECT_EQ(swaps.shortAssetCodes().at("z"), "ZEC.ZEC");
}

// For BTC and LTC sources THORNode shortens a token's name to fit the memo (ETH.USDT-EC7). The
// network reads the short form as the deepest pool it names, so it is taken only where the
// network's own pool list holds exactly one such pool and that pool is the asset shown; the list
// is read again before signing.
TEST(ThorQuote, AShortenedTokenIsTakenOnlyWhereTheNetworksPoolsNameOnePoolTheAssetShown) {
  // This contract ends in 45EC7, the real one in 831EC7. The ending EC7 thus fits both, while
  // 31EC7 fits the real one alone. The rows below use this to have one short form name two pools
  // and a longer one name a single pool.
  const std::string fakeUsdt = "ETH.USDT-0X1234567890ABCDEF1234567890ABCDEF12345EC7";
  const Json standard = answerFile("thorchain_pools.json");
  Json withFake = standard;
  withFake.push_back(SwapQuoteDouble::poolEntry(fakeUsdt));
  // The pools without the real Tether: here EC7 names exactly one pool, but the wrong one. A count
  // of one is not sufficient; the pool must also be the asset asked for.
  Json onlyFake = Json::array();
  for (const Json& pool : withFake)
    if (pool["asset"] != swapAssetName(SupportedChains::usdt)) onlyFake.push_back(pool);
  struct Row {
    std::string asset;
    Json pools;
    std::optional<std::string> refusal;
    SupportedChains to = SupportedChains::usdt;
  };
  // A refusal has one of two texts. kMemoWrongAsset means that the list was read and did not point
  // to the asset alone. kPoolListUnreadable means that the list had no known shape: an entry
  // without its asset name, or an object in place of an array. An empty array is readable and
  // names no pool.
  const std::vector<Row> rows = {
      {"ETH.USDT-EC7", standard, {}},
      {"eth.usdt-ec7", standard, {}},
      {"ETH.USDT", standard, {}},
      {"ETH.USDT-31EC7", withFake, {}},
      // Two pools answer to the form: the network picks the deeper one.
      {"ETH.USDT-EC7", withFake, kMemoWrongAsset},
      {"ETH.USDT", withFake, kMemoWrongAsset},
      // No pool answers to it.
      {"ETH.USDT-FFF", standard, kMemoWrongAsset},
      {"ETH.USDT-EC7", Json::array(), kMemoWrongAsset},
      // The one pool it names is another asset.
      {"ETH.USDT-EC7", onlyFake, kMemoWrongAsset},
      {"ETH.USDC-B48", standard, kMemoWrongAsset},
      {"BSC.USDT-955", standard, kMemoWrongAsset},
      {"ETH/USDT-EC7", standard, kMemoWrongAsset},
      {"ETH.USDT-EC7", Json::array({Json{{"status", "Available"}}}), kPoolListUnreadable},
      {"ETH.USDT-EC7", Json::object({{"pools", standard}}), kPoolListUnreadable},
  };
  SwapQuoteDouble thor("/thorchain");
  SwapFactory factory(SwapperType::thor);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asset + " among " + std::to_string(row.pools.size()) + " pools");
    Json answer = answerFile("thorchain_quote_btc_usdt.json");
    const std::string memo = "=:" + row.asset + ":" + kPayee + ":0/3/0";
    answer["memo"] = memo;
    thor.answer(Reply::json(answer));
    thor.listPools(row.pools);
    configureFactory({{"swaps.thorNodeUrl", thor.url()}});
    expectQuoteAndSale(factory, row.to, memo, row.refusal);
  }

  // A second pool listed between the quote and the signature: nothing is signed.
  thor.listPools(standard);
  Json answer = answerFile("thorchain_quote_btc_usdt.json");
  const std::string memo = "=:ETH.USDT-EC7:" + kPayee + ":0/3/0";
  answer["memo"] = memo;
  thor.answer(Reply::json(answer));
  configureFactory({{"swaps.thorNodeUrl", thor.url()}});
  GetQuoteParams ask = quoteParams();
  ask.to = SupportedChains::usdt;
  ask.destination = kPayee;
  ask.affiliateBps = 0;
  EXPECT_FALSE(factory.quote(ask).error);
  thor.listPools(withFake);
  EXPECT_EQ(factory.make(bitcoinSale(memo, SupportedChains::usdt)).error, kMemoWrongAsset);
  EXPECT_TRUE(sentLog().empty());
  // A pool list that can't be fetched also stops the quote. The short form is not accepted on the
  // strength of an earlier reading.
  thor.answerPools(Reply{503, "unavailable"});
  EXPECT_EQ(factory.quote(ask).error, kPoolListUnreadable);

  // Maya takes no short form of a token: it asks for no pool list.
  SwapQuoteDouble maya("/mayachain");
  maya.answer(Reply::json(answer));
  configureFactory({{"swaps.mayaQuoteUrl", maya.url()}, {"swaps.mayaNodeUrl", maya.url()}});
  // The memo and the request are those that THORChain accepted with the standard list, so the
  // refusal comes from Maya's own rule. The count of pool requests shows that it is made without a
  // lookup.
  EXPECT_EQ(SwapFactory(SwapperType::maya).quote(ask).error, kMemoWrongAsset);
  EXPECT_TRUE(maya.poolRequests().empty());
}

// A quote for less than the network's recommended_min_amount_in is not offered: it carries the
// minimum and the words, and nothing else; the network's minimum itself is read strictly.
TEST(ThorQuote, AQuoteBelowTheNetworksMinimumIsTooSmallAndCarriesTheMinimum) {
  for (const SwapperType type : {SwapperType::thor, SwapperType::maya}) {
    const bool thor = type == SwapperType::thor;
    SCOPED_TRACE(toString(type));
    SwapQuoteDouble node(thor ? "/thorchain" : "/mayachain");
    configureFactory({{thor ? "swaps.thorNodeUrl" : "swaps.mayaQuoteUrl", node.url()}});
    SwapFactory factory(type);
    Json answer = answerFile(thor ? "thorchain_quote_btc_usdt.json" : "maya_quote_btc_cacao.json");
    // The minimum is taken from the answer file as text, so the rows below follow the file if its
    // number changes.
    const std::string least = answer["recommended_min_amount_in"];
    answer["memo"] = "=:" + swapAssetName(SupportedChains::eth) + ":" + kPayee + ":0/3/0";
    node.answer(Reply::json(answer));
    GetQuoteParams ask = quoteParams();
    ask.destination = kPayee;
    ask.affiliateBps = 0;
    struct Row {
      std::string amount;
      bool tooSmall;
    };
    // The bound is inclusive: the minimum itself is accepted and one unit less is not. The
    // conversion to a number is used just to compute that neighbour.
    for (const Row& row : std::vector<Row>{{"1", true},
                                           {std::to_string(std::stoll(least) - 1), true},
                                           {least, false},
                                           {"150000000", false}}) {
      SCOPED_TRACE(row.amount);
      ask.amount = row.amount;
      // Both networks' vault requests are added up, so the check works for either provider. The
      // sum must not change for an amount that is too small: the quote is turned down before the
      // vault list is asked for.
      const std::size_t vaultReads = thorNetwork().vaultRequests().size() + mayaNetwork().vaultRequests().size();
      const SwapQuote quote = factory.quote(ask);
      if (row.tooSmall) {
        EXPECT_EQ(quote.error, kBelowNetworkMinimum);
        EXPECT_EQ(quote.recommendedMinAmountIn, least);
        EXPECT_FALSE(quote.memo || quote.amountOut || quote.inboundAddress || quote.networkFee);
        // The node did answer and did not refuse; the wallet draws this conclusion from the
        // minimum. Neither failure flag fits, and the caller can offer the minimum instead.
        EXPECT_FALSE(quote.providerError || quote.requestFailed);
        EXPECT_EQ(thorNetwork().vaultRequests().size() + mayaNetwork().vaultRequests().size(), vaultReads);
      } else {
        EXPECT_FALSE(quote.error) << *quote.error;
        EXPECT_EQ(quote.recommendedMinAmountIn, least);
      }
    }
    // Absent or null: no minimum. Any other form is a shape the reader does not know.
    ask.amount = "1";
    // The amount "1" was too small a moment ago and is now accepted, which shows that an absent
    // minimum, like a null one below, sets no bound.
    answer.erase("recommended_min_amount_in");
    node.answer(Reply::json(answer));
    EXPECT_FALSE(factory.quote(ask).error);
    answer["recommended_min_amount_in"] = nullptr;
    node.answer(Reply::json(answer));
    EXPECT_FALSE(factory.quote(ask).error);
    // The minimum must be a text of plain digits, like the amounts. The number 56000 without
    // quotes is already wrong, as are an exponent, a sign, an empty text, a leading space and 79
    // digits. Each throws instead of counting as no minimum, because that would let an amount
    // through that the network considers too small.
    for (const Json& bad : std::vector<Json>{56000, "5.6e4", "-1", "", " 56000", std::string(79, '9')}) {
      SCOPED_TRACE(bad.dump());
      answer["recommended_min_amount_in"] = bad;
      node.answer(Reply::json(answer));
      EXPECT_THROW(factory.quote(ask), ChainError);
    }
  }
}
