#pragma once
// Swaps through the Maya and THORChain liquidity networks: a quote from the network's quote
// endpoint, then one or two transactions of the selling chain to the inbound (vault) address.
#include <chainlib/swaps/swap_types.h>

#include <chainlib/chain.h>

#include <map>
#include <vector>

namespace chainlib {

// The asset's name in a quote request ("BTC.BTC").
std::string swapAssetName(SupportedChains c);

// What a refused memo says.
inline constexpr const char* kMemoWrongAsset = "The quote does not swap to the asset shown";
inline constexpr const char* kMemoWrongAddress = "The quote does not pay the address shown";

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
  // The one-letter asset names the network reads in a memo ("e" for ETH.ETH).
  virtual const std::map<std::string, std::string>& shortAssetCodes() const;

  // ChainError unless `memo` swaps to `to` and pays exactly `destination`: the quote is the
  // provider's word, and the network pays whatever the memo says.
  void verifyMemo(const std::string& memo, SupportedChains to, const std::string& destination) const;
};

class ThorSwaps : public MayaSwaps {
 public:
  std::vector<TransactionTypes> getTxType(SupportedChains c) const override;
  std::string baseUrl() const override;
  std::optional<std::string> fallbackUrl() const override { return std::nullopt; }
  std::optional<std::string> explorerLink(const std::string& hash, SupportedChains sold) const override;
  const std::map<std::string, std::string>& shortAssetCodes() const override;
};

}  // namespace chainlib
