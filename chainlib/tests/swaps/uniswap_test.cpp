// Uniswap V3 against a scripted Arbitrum node: the quote sends nothing, the swap approves only
// when the allowance is short and asks for at least the shown quote less the slippage tolerance.
#include "swap_test_support.h"
#include <chainlib/swaps/uniswap/uniswap.h>

#include "doubles/evm_script_node.h"

#include <chainlib/encoding.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;

namespace {

// Addresses are bare lower-case hex so that padded() can turn them into argument words; checks on
// a call's target add the "0x". The quoter is compared only as a target and carries its prefix
// already.
const std::string kArb = "912ce59144191c1204e64559fe8253a0e49e6548";
const std::string kUsdcArb = "af88d065e77c8cc2239327c5edb3a432268e5831";
const std::string kRouter = "e592427a0aece92de3edee1f18e0157c05861564";
const std::string kQuoter = "0xb27308f9f90d607463bb33ea1bebb41c27ce5ab6";

// An address argument fills a 32-byte word: 24 zero digits plus 40 address digits make 64.
std::string padded(const std::string& address) { return "000000000000000000000000" + address; }

GetQuoteParams arbToUsdc(const std::string& amount) {
  GetQuoteParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.destination = kWallet;
  return p;
}

// The destination is left unset, and the approval test below then expects the wallet itself as
// recipient. Tests that need another recipient set it on the result.
MakeSwapParams swapArbToUsdc(const std::string& amount) {
  MakeSwapParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.privateKey = kWalletKey;
  // Every floor below derives from this value: at 50 bps it is 1000000 * 9950 / 10000 = 995000.
  p.expectedAmountOut = "1000000";  // the output the quote showed
  return p;
}

}  // namespace

TEST(UniswapQuote, AsksTheQuoterAndSendsNothing) {
  EvmScriptNode node;
  node.setQuoteOutput(EvmScriptNode::word(987654));
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}});
  SwapFactory uniswap(SwapperType::uniswap);

  // No allowance yet: approval priced, swap gas assumed; no key needed.
  SwapQuote q = uniswap.quote(arbToUsdc("1000000"));
  EXPECT_EQ(q.amountOut, 987654);
  ASSERT_TRUE(q.uniswapFees);
  EXPECT_EQ(q.uniswapFees->lpTier, 0.3);
  // The pool fee is in units of the token sold: 0.3% of 1000000 is 3000.
  EXPECT_DOUBLE_EQ(*q.uniswapFees->uniswap, 3000);
  // The scripted node estimates 200000 gas for the approval. The swap cannot be estimated before
  // the allowance exists, so a fixed gas figure is added, and the sum is priced at 1e9 wei per
  // gas.
  EXPECT_EQ(q.uniswapFees->network, (200000.0 + Uniswap::kSwapGasWithoutAllowance) * 1e9);
  EXPECT_FALSE(q.memo || q.fees || q.inboundAddress || q.error || q.expiresAt);
  EXPECT_TRUE(node.sent().empty());

  auto calls = node.ethCalls();
  // The call is found by its target, so the check does not depend on how many other reads the
  // quote makes or in what order.
  auto quoterCall = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.to == kQuoter; });
  ASSERT_NE(quoterCall, calls.end());
  EXPECT_EQ(quoterCall->word(0), padded(kArb));
  EXPECT_EQ(quoterCall->word(1), padded(kUsdcArb));
  // The pool's fee tier is in millionths, so 3000 is the 0.3% reported as lpTier above.
  EXPECT_EQ(quoterCall->word(2), EvmScriptNode::word(3000));
  EXPECT_EQ(quoterCall->word(3), EvmScriptNode::word(1000000));
  // Zero means no price limit for the quoter.
  EXPECT_EQ(quoterCall->word(4), EvmScriptNode::word(0));

  // With the allowance in place, the swap itself is priced, with the gas headroom the swap is sent with.
  node.setAllowance(EvmScriptNode::word(5000000));
  SwapQuote priced = uniswap.quote(arbToUsdc("1000000"));
  // The same 200000 estimate now belongs to the swap and is raised by the headroom percentage,
  // with no approval cost added.
  EXPECT_EQ(priced.uniswapFees->network, 200000.0 * (100 + Uniswap::kSwapGasHeadroomPercent) / 100 * 1e9);
  EXPECT_EQ(node.estimated().back().selector(),
            EvmScriptNode::selectorOf("exactInputSingle((address,address,uint24,address,uint256,uint256,uint256,uint160))"));
  EXPECT_TRUE(node.sent().empty());
}

// Both chain URLs lead to one node, so a request made through either chain would show in the count
// at the end.
TEST(UniswapQuote, NonTokenAssetsFailWithoutTouchingTheNode) {
  EvmScriptNode node;
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}, {"evm.ethereumRpcUrl", node.url()}});
  SwapFactory uniswap(SwapperType::uniswap);
  for (auto from : {SupportedChains::arb_eth, SupportedChains::eth, SupportedChains::usdt, SupportedChains::btc}) {
    auto p = arbToUsdc("1000");
    p.from = from;
    EXPECT_ANY_THROW(uniswap.quote(p)) << toString(from);
  }
  // The count covers reads as well as sends: the refusal comes before the first request.
  EXPECT_EQ(node.http().requestCount(), 0u);
}

TEST(UniswapSwap, ApprovesOnlyWhenShortAndProtectsTheOutput) {
  EvmScriptNode node;
  node.setQuoteOutput(EvmScriptNode::word(1000000));
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}, {"swaps.arbitrumExplorerTxUrl", "https://arb.example/tx/"}});
  SwapFactory uniswap(SwapperType::uniswap);
  const std::string swapSelector =
      EvmScriptNode::selectorOf("exactInputSingle((address,address,uint24,address,uint256,uint256,uint256,uint160))");

  // The node starts with no allowance, so this swap needs two transactions, and the approval must
  // come first because the router can only take tokens already approved.
  SwapResponse r = uniswap.make(swapArbToUsdc("2500"));
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://arb.example/tx/" + *r.hash);
  auto sent = node.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].to, "0x" + kArb);
  EXPECT_EQ(sent[0].selector(), EvmScriptNode::selectorOf("approve(address,uint256)"));
  EXPECT_EQ(sent[0].word(0), padded(kRouter));
  // Just the amount sold is approved, not an unlimited allowance.
  EXPECT_EQ(sent[0].word(1), EvmScriptNode::word(2500));
  EXPECT_EQ(sent[1].to, "0x" + kRouter);
  EXPECT_EQ(sent[1].selector(), swapSelector);
  EXPECT_EQ(sent[1].word(0), padded(kArb));
  EXPECT_EQ(sent[1].word(1), padded(kUsdcArb));
  // Word 3 is the recipient of the output, here the wallet.
  EXPECT_EQ(sent[1].word(3), padded("f39fd6e51aad88f6f4ce6ab8827279cfffb92266"));
  EXPECT_EQ(sent[1].word(5), EvmScriptNode::word(2500));
  EXPECT_EQ(sent[1].word(6), EvmScriptNode::word(995000));  // 1000000 less 50 bps

  // The allowance left covers the next swap: no second approval; a wider tolerance applies.
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}, {"swaps.uniswapSlippageBps", "300"}});
  // The same SwapFactory picks up the new settings without being rebuilt. The amount must stay
  // within the 2500 approved above, or a second approval would be sent and the count of three
  // would fail.
  SwapResponse second = uniswap.make(swapArbToUsdc("2000"));
  ASSERT_TRUE(second.hash);
  EXPECT_FALSE(second.explorerUrl);  // no prefix set: the hash alone
  sent = node.sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].selector(), swapSelector);
  // The wider tolerance lowers the floor: 1000000 * 9700 / 10000 = 970000.
  EXPECT_EQ(sent[2].word(6), EvmScriptNode::word(970000));
}

TEST(UniswapSwap, ARevertedSwapIsAFailure) {
  EvmScriptNode node;
  node.setQuoteOutput(EvmScriptNode::word(1000000));
  // The allowance already covers the 10 units sold, so the single transaction counted below is the
  // swap and not an approval.
  node.setAllowance(EvmScriptNode::word(1000000));
  node.revertSelector(
      EvmScriptNode::selectorOf("exactInputSingle((address,address,uint24,address,uint256,uint256,uint256,uint160))"));
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}});
  EXPECT_THROW(SwapFactory(SwapperType::uniswap).make(swapArbToUsdc("10")), ChainError);
  // The swap did reach the node; the failure comes from its revert, not from a refusal before
  // sending.
  EXPECT_EQ(node.sent().size(), 1u);

  auto badRecipient = swapArbToUsdc("10");
  // This is too short for a 20-byte address, and it must be refused before anything is sent, so
  // the count stays at one.
  badRecipient.destination = "0x1234";
  EXPECT_ANY_THROW(SwapFactory(SwapperType::uniswap).make(badRecipient));
  EXPECT_EQ(node.sent().size(), 1u);
}

TEST(UniswapSwap, TheAmountIsSignedDigitForDigitAndAnythingElseIsRefused) {
  EvmScriptNode node;
  node.setQuoteOutput(EvmScriptNode::word(1000000));
  // The largest possible allowance rules out approvals, so sent()[0] is the swap.
  node.setAllowance("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}});
  SwapFactory uniswap(SwapperType::uniswap);

  // 0.123456789012345678 ARB: a double would sign 123456789012345680.
  const std::string exact = "123456789012345678";
  // The expected word is built from the decimal digits with big integers, never through a double,
  // as 32 big-endian bytes.
  const std::string word = toHex(toBigEndian(parseInteger(exact), 32));
  uniswap.quote(arbToUsdc(exact));
  auto calls = node.ethCalls();
  auto quoterCall = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.to == kQuoter; });
  ASSERT_NE(quoterCall, calls.end());
  EXPECT_EQ(quoterCall->word(3), word);
  // Leading zeros are accepted and do not change the signed word.
  ASSERT_TRUE(uniswap.make(swapArbToUsdc("000" + exact)).hash);
  ASSERT_EQ(node.sent().size(), 1u);
  EXPECT_EQ(node.sent()[0].word(5), word);

  // One more than the largest uint256. It has 78 digits, so a check on length alone would let it
  // through.
  const std::string tooBig = "115792089237316195423570985008687907853269984665640564039457584007913129639936";  // 2^256
  for (const std::string& bad : std::vector<std::string>{"", "0", "000", "-5", "+5", "1.5", "1e18", " 5", "5 ", "0x10", tooBig}) {
    SCOPED_TRACE("'" + bad + "'");
    try {
      uniswap.make(swapArbToUsdc(bad));
      ADD_FAILURE() << "signed";
    } catch (const ChainError& e) {
      // The exact message shows that the amount was the reason for the refusal, not some later
      // step that also throws ChainError.
      EXPECT_STREQ(e.what(), kInvalidSwapAmount);
    }
    EXPECT_THROW(uniswap.quote(arbToUsdc(bad)), ChainError);
  }
  EXPECT_EQ(node.sent().size(), 1u);
}

// The quoter's answer at signing only decides whether the swap may go ahead; the minimum that is
// signed comes from expectedAmountOut, which the caller passes in.
TEST(UniswapSwap, TheFloorIsTheShownOutputNeverAnAnswerReadAtSigning) {
  EvmScriptNode node;
  configureFactory({{"evm.arbitrumRpcUrl", node.url()}});
  SwapFactory uniswap(SwapperType::uniswap);
  // Shown 1000000; at signing the node's quoter answers 1 (a floor derived from it would be 0).
  node.setQuoteOutput(EvmScriptNode::word(1));
  try {
    uniswap.make(swapArbToUsdc("2500"));
    ADD_FAILURE() << "signed";
  } catch (const ChainError& e) {
    EXPECT_STREQ(e.what(), kPriceMoved);
  }
  // Just below the floor (995000) is refused too; at the floor the floor itself is signed.
  node.setQuoteOutput(EvmScriptNode::word(994999));
  EXPECT_THROW(uniswap.make(swapArbToUsdc("2500")), ChainError);
  // Although no allowance is set, not even the approval was sent: the price check comes before it.
  EXPECT_TRUE(node.sent().empty());
  node.setQuoteOutput(EvmScriptNode::word(995000));
  ASSERT_TRUE(uniswap.make(swapArbToUsdc("2500")).hash);
  // The approval and then the swap. An answer equal to the floor passes, so the limit is
  // inclusive.
  ASSERT_EQ(node.sent().size(), 2u);
  EXPECT_EQ(node.sent()[1].word(6), EvmScriptNode::word(995000));
}
