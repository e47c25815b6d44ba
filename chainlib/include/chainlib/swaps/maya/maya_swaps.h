#pragma once
// Swaps through the Maya and THORChain liquidity networks: a quote from the network's quote
// endpoint, then one or two transactions of the selling chain to the inbound (vault) address.
#include <chainlib/swaps/swap_types.h>

#include <chainlib/chain.h>

#include <vector>

namespace chainlib {

// The asset's name in a quote request ("BTC.BTC").
std::string swapAssetName(SupportedChains c);

class MayaSwaps : public Swapper {
 public:
  SwapQuote getQuote(const GetQuoteParams& params) override;
  SwapResponse makeSwap(const MakeSwapParams& params) override;

  // The transactions a sale of `c` sends, in order.
  virtual std::vector<TransactionTypes> getTxType(SupportedChains c) const;
  // Read from the settings at every call, so a changed deployment value applies at once.
  virtual std::string baseUrl() const;
  virtual std::optional<std::string> fallbackUrl() const;
  // The explorer link of a sale's last transaction; nullopt without an explorer prefix.
  virtual std::optional<std::string> explorerLink(const std::string& hash, SupportedChains sold) const;
};

class ThorSwaps : public MayaSwaps {
 public:
  std::vector<TransactionTypes> getTxType(SupportedChains c) const override;
  std::string baseUrl() const override;
  std::optional<std::string> fallbackUrl() const override { return std::nullopt; }
  std::optional<std::string> explorerLink(const std::string& hash, SupportedChains sold) const override;
};

}  // namespace chainlib
