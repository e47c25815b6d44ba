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

// The name of the network's chain the asset lives on, as the inbound-address list names it ("ETH").
std::string swapAssetChain(SupportedChains c);

// What a refused memo says.
inline constexpr const char* kMemoWrongAsset = "The quote does not swap to the asset shown";
inline constexpr const char* kMemoWrongAddress = "The quote does not pay the address shown";
inline constexpr const char* kMemoWrongTerms = "The quote's memo carries terms that were not asked for";
// What a refused vault says ("Swaps from <chain> are halted right now" names the chain).
inline constexpr const char* kVaultNotListed = "The quote pays a vault the network does not list";
inline constexpr const char* kRouterNotListed = "The token router is not the one the network lists";
inline constexpr const char* kVaultListUnreadable = "The network's list of vaults could not be read";
std::string chainHaltedText(const std::string& chain);
inline constexpr const char* kPoolListUnreadable = "The network's list of pools could not be read";

// The fee a memo may give our own affiliate when the caller no longer knows what was asked: the
// largest the wallet asks.
inline constexpr int kOwnAffiliateCeilingBps = 30;

// What a swap memo must carry: the asset, the payee and, after them, only the terms asked.
struct MemoRequest {
  SupportedChains to = SupportedChains::btc;
  std::string destination;
  std::optional<int> affiliateBps;  // unset: none, or our own at most kOwnAffiliateCeilingBps
  std::optional<int> streamingInterval;  // unset: any the networks' limit form allows
  std::optional<int> streamingQuantity;
  // The output the quote expects, in the network's base units: the memo's limit may not be above
  // it. Unset: no limit above 0 is taken.
  std::optional<BigInt> expectedOut;
};

// The network's own entry for one chain at its inbound-addresses endpoint.
struct ListedVault {
  std::string address;
  std::string router;  // empty: none listed
};

class MayaSwaps : public Swapper {
 public:
  // Gas of a token's router deposit, priced before the approval it needs (until then it cannot be
  // simulated).
  static constexpr unsigned kDepositGasWithoutAllowance = 150000;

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

  // The network's own node (its inbound-addresses endpoint lives there), with the path.
  virtual std::string nodeUrl() const;

  // ChainError unless `memo` swaps to the asked asset in a form the networks define, pays exactly
  // the asked destination, and carries after it only the limit form, the streaming values and the
  // affiliate fee asked: the quote is the provider's word, and the network does what the memo says.
  void verifyMemo(const std::string& memo, const MemoRequest& asked) const;

  // The assets of the network's pools ("ETH.USDT-0XDAC..."), read from its node's pools endpoint.
  // ChainError(kPoolListUnreadable) when the list cannot be read or is malformed.
  std::vector<std::string> listedPools() const;

  // The vault the network itself lists for the chain of `sold`, read from its node. ChainError
  // when the list cannot be read or is malformed, when the chain is missing from it
  // (kVaultNotListed), or halted or paused (chainHaltedText).
  ListedVault listedVault(SupportedChains sold) const;
  // ChainError unless `inbound` (and a non-empty `router`) are what `listed` names.
  static void verifyVault(const ListedVault& listed, const std::string& inbound, const std::string& router);
  // What a sale of `amount` (base units) of `sold` from `seller` may cost in wei: the vault
  // transfer carrying `memo`, or a token's approval (two where a token is zeroed first) and its
  // router deposit, the deposit alone where the allowance covers the amount already (the sale
  // then signs no approval). nullopt for a sale from a chain other than an EVM one.
  std::optional<BigInt> evmSaleFee(SupportedChains sold, const std::string& seller, const std::string& inbound,
                                   const std::string& memo, const std::string& amount) const;
  // What the sale's one transaction may cost in the selling chain's base units: an EVM sale as
  // evmSaleFee, a Bitcoin-family vault transfer as the indexer assembles it for `seller`, a
  // MAYAChain or THORChain deposit at the network's native fee. nullopt where the fee cannot be
  // read without the key (Kujira's simulation): only the chain's ceilings bound that sale.
  std::optional<BigInt> saleFee(const GetQuoteParams& p, const SwapQuote& quote) const;

 protected:
  // Whether a memo's token may be named short (CHAIN.TICKER or CHAIN.TICKER-<end of contract>), as
  // the node writes it where the selling chain's memo is short; the pool list then decides.
  virtual bool readsShortenedTokens() const { return false; }

 private:
  // Whether the short form `asset` names exactly one of the network's pools, and that is `wanted`.
  bool shortNameIs(const std::string& asset, const std::string& wanted) const;
};

class ThorSwaps : public MayaSwaps {
 public:
  std::vector<TransactionTypes> getTxType(SupportedChains c) const override;
  std::string baseUrl() const override;
  std::optional<std::string> fallbackUrl() const override { return std::nullopt; }
  std::string nodeUrl() const override;
  std::optional<std::string> explorerLink(const std::string& hash, SupportedChains sold) const override;
  const std::map<std::string, std::string>& shortAssetCodes() const override;

 protected:
  bool readsShortenedTokens() const override { return true; }
};

}  // namespace chainlib
