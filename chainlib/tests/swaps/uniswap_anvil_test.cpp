// Uniswap quotes and swaps on a real local node (the world of uniswap_world.h).
#include "uniswap_world.h"

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;
using chainlib::evm::toPrefixedHex;
using evm::U256;

namespace {

using namespace chainlib::test::uniswap_world;

// Someone else sells 2^78 ARB units through the router (approved beforehand): the price falls.
void sellLargeAmount(UniswapWorld& w) {
  evm::abi::ExactInputSingleParams p;
  p.tokenIn = A(kArb);
  p.tokenOut = A(kUsdc);
  p.recipient = A(kDevAccount1);
  p.deadline = U256(1) << 40;
  p.amountIn = U256(1) << 78;
  w.net.node.sendFrom(kDevAccount1, kRouter, toPrefixedHex(evm::abi::exactInputSingle(p)));
}

// The amountOutMinimum a mined swap signed (the seventh word of exactInputSingle's arguments).
U256 signedFloor(const AnvilNode& node, const std::string& hash) {
  const Bytes input = fromHex(node.rpc("eth_getTransactionByHash", {hash})["input"].get<std::string>());
  return evm::abi::decodeUint(Bytes(input.begin() + 4 + 6 * 32, input.begin() + 4 + 7 * 32));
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
  EXPECT_EQ(q.expectedAmountOut, toDecimalString(BigInt(expected)));
  ASSERT_TRUE(q.networkFee);
  SwapResponse r = uniswap.make(swap("1000000000000000000", q));
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://arbiscan.example/tx/" + *r.hash);
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 2);  // approval, then the swap
  // The floor signed is the output shown less the tolerance (50 bps), and the swap is recorded.
  EXPECT_EQ(signedFloor(w.net.node, *r.hash), expected * 9950 / 10000);
  ASSERT_TRUE(r.record);
  EXPECT_EQ(r.record->hash, *r.hash);
  EXPECT_EQ(r.record->nonce, (nonce + 1).str());
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet) - before, expected);
  EXPECT_EQ(w.allowance(), 0);  // exactly the amount was approved and spent

  // A pre-existing allowance is used as is.
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 70)));
  nonce = nonceOf(w.net.node, kWallet);
  uniswap.make(quotedSwap("1000000000000000"));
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
    try {
      sellLargeAmount(w);  // mined before ours
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the other sale failed: " << e.what();
    }
  });
  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  U256 otherBefore = balanceOf(w.net.node, kUsdc, kDevAccount1);
  U256 nonce = nonceOf(w.net.node, kWallet);
  EXPECT_THROW(uniswap.make(quotedSwap("1000000000000000000")), ChainError);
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
  SwapResponse r = uniswap.make(quotedSwap("1000000000000000000"));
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
  MakeSwapParams p = quotedSwap("1000000000000000000");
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
  SwapResponse r = SwapFactory(SwapperType::uniswap).make(quotedSwap("1000000000000000000"));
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
  SwapResponse r = SwapFactory(SwapperType::uniswap).make(quotedSwap(exact));
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(before - balanceOf(w.net.node, kArb, kWallet), U256(exact.c_str()));
  EXPECT_EQ(w.allowance(), 0);
}

TEST(UniswapOnNode, APriceBelowTheShownFloorAtSigningIsRefusedWithNothingSigned) {
  UniswapWorld w;
  SwapFactory uniswap(SwapperType::uniswap);
  w.net.node.sendFrom(kDevAccount1, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  const SwapQuote shown = uniswap.quote(quote("1000000000000000000"));
  // Someone else sells a large amount after the quote was shown: the quoter now answers less.
  sellLargeAmount(w);
  ASSERT_LT(w.quoterAnswer(U256(1000000000000000000ull)) * 10000,
            U256(BigInt(*shown.expectedAmountOut)) * 9950);

  const U256 nonce = nonceOf(w.net.node, kWallet);
  try {
    uniswap.make(swap("1000000000000000000", shown));
    ADD_FAILURE() << "the swap was not refused";
  } catch (const ChainError& e) {
    EXPECT_STREQ(e.what(), kPriceMoved);
  }
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce);  // not even the approval
  EXPECT_EQ(w.allowance(), 0);

  // Without the output it showed, a swap has no floor to hold and is refused too.
  EXPECT_THROW(uniswap.make(swap("1000000000000000000")), ChainError);
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce);
}

TEST(UniswapOnNode, AGasPriceRisenAboveTheShownFeeIsRefusedWithNothingSigned) {
  for (const bool approved : {true, false}) {
    SCOPED_TRACE(approved ? "allowance in place" : "approval first");
    UniswapWorld w;
    SwapFactory uniswap(SwapperType::uniswap);
    if (approved)
      w.net.node.sendFrom(kWallet, kArb,
                          hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
    w.net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});  // 1 gwei
    const SwapQuote shown = uniswap.quote(quote("1000000000000000000"));
    // Between the quote and the signature the network's price goes up to 8 gwei (below the
    // chain's ceiling of 10): every transaction would now cost several times the fee shown.
    w.net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x1dcd65000"});
    const U256 nonce = nonceOf(w.net.node, kWallet);
    const U256 allowance = w.allowance();
    try {
      uniswap.make(swap("1000000000000000000", shown));
      ADD_FAILURE() << "the swap was not refused";
    } catch (const FeeRefused& e) {
      EXPECT_STREQ(e.what(), kFeeAboveShown);
      ASSERT_TRUE(e.fee() && e.shown());
      EXPECT_EQ(toDecimalString(*e.shown()), *shown.networkFee);
      EXPECT_GT(*e.fee(), *e.shown() * 11 / 10);
    }
    EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce);
    EXPECT_EQ(w.allowance(), allowance);

    // At the price it was quoted at, the same terms go through.
    w.net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});
    SwapResponse r = uniswap.make(swap("1000000000000000000", shown));
    EXPECT_TRUE(r.hash);
  }
}

// The approval is mined, then the swap is refused: the price moved below the floor, the fee rose
// above the one shown, or the node refused it. The answer names the approval, whose allowance
// stays for the next try, and nothing was swapped.
TEST(UniswapOnNode, AnApprovalMinedBeforeTheSwapWasRefusedIsNamedAndItsAllowanceStays) {
  struct Case {
    std::string name;
    // Run once the approval is on its way (the price) or mined and the swap priced (the others).
    std::function<void(UniswapWorld&)> beforeTheSwap;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the price moved", [](UniswapWorld& w) { sellLargeAmount(w); }, kPriceMoved},
      {"the fee rose eightfold", [](UniswapWorld& w) { w.net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x1dcd65000"}); },
       kFeeAboveShown},
      {"the node refused the swap",
       [](UniswapWorld& w) {
         w.net.proxy.answerNext("eth_sendRawTransaction",
                                Reply::json({{"jsonrpc", "2.0"}, {"id", 1},
                                             {"error", {{"code", -32000}, {"message", "Insufficient funds for gas * price + value"}}}}),
                                /*forward=*/false);
       },
       "There is not enough balance in your account to cover the total cost of the transaction (including gas)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UniswapWorld w;
    w.net.node.sendFrom(kDevAccount1, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
    SwapFactory uniswap(SwapperType::uniswap);
    w.net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});  // 1 gwei
    const SwapQuote shown = uniswap.quote(quote("1000000000000000000"));
    // The price check before the swap reads the quoter after the approval: the pool moves at the
    // approval's broadcast; the fee and the node's answer change once the swap itself is priced.
    const std::string swapSelector = toPrefixedHex(evm::abi::selector(
        "exactInputSingle((address,address,uint24,address,uint256,uint256,uint256,uint160))"));
    bool done = false;
    w.net.proxy.beforeForward([&](const Json& request) {
      const bool approvalPost = request["method"] == "eth_sendRawTransaction";
      const bool swapPriced = request["method"] == "eth_estimateGas" &&
                              request["params"][0].value("data", "").rfind(swapSelector, 0) == 0;
      if (done || !(c.error == kPriceMoved ? approvalPost : swapPriced)) return;
      done = true;
      c.beforeTheSwap(w);
    });
    const U256 usdc = balanceOf(w.net.node, kUsdc, kWallet);
    MakeSwapParams p = swap("1000000000000000000", shown);
    std::vector<PaymentRecord> handed;
    p.onSigned = [&](const PaymentRecord& r) { handed.push_back(r); };
    SwapResponse r;
    ASSERT_NO_THROW(r = uniswap.make(p));
    EXPECT_EQ(r.error, c.error);
    EXPECT_FALSE(r.hash);
    ASSERT_TRUE(r.approvalHash);
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed[0].hash, *r.approvalHash);
    EXPECT_EQ(w.net.node.rpc("eth_getTransactionReceipt", {*r.approvalHash})["status"], "0x1");
    EXPECT_EQ(w.allowance(), U256(1000000000000000000ull));
    EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet), usdc);
    EXPECT_EQ(nonceOf(w.net.node, kWallet), 1);
  }
}
