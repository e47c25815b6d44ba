// Uniswap quotes and swaps on a real local node (the world of uniswap_world.h).
#include "uniswap_world.h"

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;
using chainlib::evm::toPrefixedHex;
using evm::U256;

namespace {

using namespace chainlib::test::uniswap_world;

GetQuoteParams quote(const std::string& amount) {
  GetQuoteParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.destination = kWallet;
  return p;
}

MakeSwapParams swap(const std::string& amount) {
  MakeSwapParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.privateKey = kWalletKey;
  return p;
}

}  // namespace

TEST(UniswapOnNode, QuoteSendsNothingAndSwapsApproveOnlyWhenShort) {
  UniswapWorld w;
  SwapFactory uniswap(SwapperType::uniswap);
  U256 nonce = nonceOf(w.net.node, kWallet);

  SwapQuote q = uniswap.quote(quote("1000000000000000000"));
  U256 expected = w.quoterAnswer(U256(1000000000000000000ull));
  EXPECT_GT(expected, 0);
  EXPECT_EQ(q.amountOut, std::stod(toDecimalString(BigInt(expected))));
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce);  // nothing sent
  EXPECT_EQ(w.allowance(), 0);

  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  SwapResponse r = uniswap.make(swap("1000000000000000000"));
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://arbiscan.example/tx/" + *r.hash);
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 2);  // approval, then the swap
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet) - before, expected);
  EXPECT_EQ(w.allowance(), 0);  // exactly the amount was approved and spent

  // A pre-existing allowance is used as is.
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 70)));
  nonce = nonceOf(w.net.node, kWallet);
  uniswap.make(swap("1000000000000000"));
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 1);
}

TEST(UniswapOnNode, APoolMovedBeyondTheToleranceRevertsTheSwap) {
  UniswapWorld w;
  SwapFactory uniswap(SwapperType::uniswap);
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  w.net.node.sendFrom(kDevAccount1, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  // Someone else sells a large amount between our quote and our swap.
  bool moved = false;
  w.net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] != "eth_sendRawTransaction" || moved) return;
    moved = true;
    evm::abi::ExactInputSingleParams p;
    p.tokenIn = A(kArb);
    p.tokenOut = A(kUsdc);
    p.recipient = A(kDevAccount1);
    p.deadline = U256(1) << 40;
    p.amountIn = U256(1) << 78;
    try {
      w.net.node.sendFrom(kDevAccount1, kRouter, toPrefixedHex(evm::abi::exactInputSingle(p)));  // mined before ours
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the other sale failed: " << e.what();
    }
  });
  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  U256 otherBefore = balanceOf(w.net.node, kUsdc, kDevAccount1);
  U256 nonce = nonceOf(w.net.node, kWallet);
  EXPECT_THROW(uniswap.make(swap("1000000000000000000")), ChainError);
  EXPECT_TRUE(moved);
  EXPECT_GT(balanceOf(w.net.node, kUsdc, kDevAccount1), otherBefore);  // the other sale went through
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 1);                  // ours was mined, and reverted
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet), before);
}

TEST(UniswapOnNode, ASwapLandingAfterTheClockMovedHasGasForThePoolsOracleWrite) {
  // The pool's last oracle write (the liquidity) and our estimate share a second; the swap is then
  // mined in a later one, where the pool writes its oracle again: an exact estimate runs out of gas.
  UniswapWorld w(true);
  SwapFactory uniswap(SwapperType::uniswap);
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  bool moved = false;
  w.net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] != "eth_sendRawTransaction" || moved) return;
    moved = true;
    w.net.node.rpc("anvil_removeBlockTimestampInterval", Json::array());
    w.net.node.rpc("evm_increaseTime", {10});
  });
  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  U256 expected = w.quoterAnswer(U256(1000000000000000000ull));
  SwapResponse r = uniswap.make(swap("1000000000000000000"));
  EXPECT_TRUE(moved);
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet) - before, expected);
}

TEST(UniswapOnNode, TheOutputGoesToTheReceivingAddressTheUserSet) {
  UniswapWorld w;
  SwapFactory uniswap(SwapperType::uniswap);
  U256 expected = w.quoterAnswer(U256(1000000000000000000ull));
  GetQuoteParams ask = quote("1000000000000000000");
  ask.destination = kRecipient;
  EXPECT_EQ(uniswap.quote(ask).amountOut, std::stod(toDecimalString(BigInt(expected))));

  U256 ownUsdc = balanceOf(w.net.node, kUsdc, kWallet);
  U256 ownArb = balanceOf(w.net.node, kArb, kWallet);
  U256 theirs = balanceOf(w.net.node, kUsdc, kRecipient);
  MakeSwapParams p = swap("1000000000000000000");
  p.destination = kRecipient;
  SwapResponse r = uniswap.make(p);
  ASSERT_TRUE(r.hash);
  EXPECT_FALSE(r.pending);
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kRecipient) - theirs, expected);
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet), ownUsdc);
  EXPECT_EQ(ownArb - balanceOf(w.net.node, kArb, kWallet), U256(1000000000000000000ull));
}

TEST(UniswapOnNode, ASwapMinedAfterTheWaitIsPendingWithItsHash) {
  UniswapWorld w;
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  ChainSettings settings = ChainFactory::instance()->settings();
  settings.values["evm.receiptPollLimitMs"] = "400";
  ChainFactory::instance()->setSettings(settings);
  w.net.node.rpc("evm_setAutomine", {false});

  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  U256 expected = w.quoterAnswer(U256(1000000000000000000ull));
  SwapResponse r = SwapFactory(SwapperType::uniswap).make(swap("1000000000000000000"));
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(r.pending);
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://arbiscan.example/tx/" + *r.hash);
  EXPECT_TRUE(w.net.node.rpc("eth_getTransactionReceipt", {*r.hash}).is_null());

  // It was sent: the node mines it later and the output arrives.
  w.net.node.rpc("evm_mine", Json::array());
  EXPECT_EQ(w.net.node.rpc("eth_getTransactionReceipt", {*r.hash})["status"], "0x1");
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet) - before, expected);
}

TEST(UniswapOnNode, TheAmountSoldIsExactlyTheDigitsAsked) {
  UniswapWorld w;
  // 0.123456789012345678 ARB: through a double it would be 123456789012345680.
  const std::string exact = "123456789012345678";
  U256 before = balanceOf(w.net.node, kArb, kWallet);
  SwapResponse r = SwapFactory(SwapperType::uniswap).make(swap(exact));
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(before - balanceOf(w.net.node, kArb, kWallet), U256(exact.c_str()));
  EXPECT_EQ(w.allowance(), 0);
}
