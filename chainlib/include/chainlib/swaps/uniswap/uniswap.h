#pragma once
// ERC-20 to ERC-20 swaps on one EVM network through the Uniswap V3 router (fee tier 3000).
// The quote reads the quoter and prices the gas without sending anything; the swap approves the
// router only when the allowance is short, pays at most the network fee the quote showed, and
// takes no less than the quote's output less the slippage setting.
#include <chainlib/swaps/swap_types.h>

namespace chainlib {

class ERC20;

// A fresh quoter answer at signing is below the floor the user accepted; nothing was signed.
inline constexpr const char* kPriceMoved = "The price moved; ask for a new quote";
// The quoter could not be read (the node's text is logged).
inline constexpr const char* kPriceUnreadable = "The pool's price could not be read; nothing was sent.";
// A swap without the output its quote showed has no floor to hold.
inline constexpr const char* kNoQuotedOutput = "The swap has no quoted output; ask for a new quote";

class Uniswap : public Swapper {
 public:
  static constexpr std::uint32_t kFeeTier = 3000;
  // Gas of an exactInputSingle swap, used only when the router has no allowance yet and the swap
  // therefore cannot be simulated.
  static constexpr unsigned kSwapGasWithoutAllowance = 200000;
  // Share added to the node's gas estimate of a swap: the pool's oracle write depends on the block
  // the swap lands in, and a swap that runs out of gas still pays its fee.
  static constexpr unsigned kSwapGasHeadroomPercent = 20;

  SwapQuote getQuote(const GetQuoteParams& params) override;
  SwapResponse makeSwap(const MakeSwapParams& params) override;

  // The explorer link for a host network (arb, eth); nullopt without a prefix.
  static std::optional<std::string> getScannerUrl(const std::string& hash, EvmChains network);
  // The slippage tolerance in basis points (setting swaps.uniswapSlippageBps, default 50).
  static unsigned slippageBps();
};

}  // namespace chainlib
