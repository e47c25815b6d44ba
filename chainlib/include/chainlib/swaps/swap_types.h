#pragma once
// The swap front: request and result records, the provider interface and SwapFactory.
// Calls are synchronous and blocking, like the chain objects they drive.
//
// Settings (ChainSettings::values of the chain factory instance):
//   swaps.mayaQuoteUrl, swaps.mayaNodeUrl, swaps.thorNodeUrl      quote endpoints (paths added); the
//                                                                 two nodes also list the vaults
//   swaps.mayaExplorerTxUrl, swaps.thorExplorerTxUrl              explorer links, ending in "/tx/"
//   swaps.arbitrumExplorerTxUrl, swaps.ethereumExplorerTxUrl      Uniswap explorer links
//   swaps.quoteTimeoutMs (30000), swaps.uniswapSlippageBps (50)
#include <chainlib/chains/evm/evm_chains.h>

#include <chainlib/chain.h>
#include <chainlib/chain_settings.h>
#include <chainlib/errors.h>
#include <chainlib/json.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

enum class SupportedChains { btc, dash, eth, pepe, usdc, usdt, wsteth, kuji, usk, rune, cacao, arb, arb_eth, bnb, ltc };
std::string toString(SupportedChains c);  // "SupportedChains.btc"

enum class SwapperType { maya, thor, uniswap };
std::string toString(SwapperType t);  // "SwapperType.maya"

// An operation the swap side does not offer for that asset.
class UnimplementedOperation : public Failure {
 public:
  UnimplementedOperation() : Failure("UnimplementedError") {}
};

// The chain factory name of the chain object that sends the asset; pepe and wsteth have none.
std::string getSuppChainFactoryId(SupportedChains c);
// The EvmChains key of the asset; fails for assets outside the EVM table.
EvmChains swapAssetToEvm(SupportedChains c);

struct GetQuoteParams {
  SupportedChains from = SupportedChains::btc;
  SupportedChains to = SupportedChains::btc;
  // The amount sold in the base unit the provider uses for the asset (Maya and THORChain: the
  // networks' own unit, 1e8 for most assets; Uniswap: the token's base unit), as the decimal
  // digits of a whole number above 0 (see baseUnitsAmount). Text, so no digit is lost.
  std::string amount;
  std::string address;
  std::optional<std::string> destination;
  int affiliateBps = 0;
  std::string privateKey;
  std::optional<int> streamingInterval;
  std::optional<int> streamingQuantity;
  // The selling account's address. With it, a Maya/THORChain sale is priced (from an EVM chain, a
  // Bitcoin-family chain, MAYAChain or THORChain): the quote's networkFee is what its transactions
  // may cost, and the swap pays no more.
  std::optional<std::string> fromAddress;
  // The selling account's held payments (UTXO chains), as the sale will be signed beside them
  // (MakeSwapParams): its fee is priced on the transaction that names their outputs. A sale that
  // cannot name one is a quote failing with SpendsNoHeldOutput's text.
  std::vector<OutPoint> avoidOutputs;
  std::vector<std::vector<OutPoint>> spendOneOf;

  EvmChains fromAssetToEvm() const { return swapAssetToEvm(from); }
  EvmChains toAssetToEvm() const { return swapAssetToEvm(to); }
  ~GetQuoteParams();
};

struct MakeSwapParams {
  SupportedChains from = SupportedChains::btc;
  SupportedChains to = SupportedChains::btc;
  // The amount sold in base units of the selling chain, as the decimal digits of a whole number
  // above 0 (see baseUnitsAmount); signed exactly as given.
  std::string amount;
  std::string address;
  std::optional<std::string> memo;
  std::string privateKey;
  std::string inboundAddress;
  // Who the swap pays: the quote's destination as the user was shown it. Maya and THORChain
  // refuse a memo that pays anyone else (and a swap without it); Uniswap pays it, or the
  // selling account when unset.
  std::optional<std::string> destination;
  // What the quote was asked with, when the caller still knows it: Maya and THORChain then
  // refuse a memo whose affiliate fee or streaming values differ. Unset, the memo may still name
  // no affiliate but our own (see MayaSwaps::verifyMemo).
  std::optional<int> affiliateBps;
  std::optional<int> streamingInterval;
  std::optional<int> streamingQuantity;
  // Outputs that the account's pending payments spend (UTXO chains): never spent again.
  std::vector<OutPoint> avoidOutputs;
  // Outputs of held payments no node shows (TransactionOptions::spendOneOf).
  std::vector<std::vector<OutPoint>> spendOneOf;
  // Called with each transaction's record before its bytes are posted, approvals included
  // (TransactionOptions::onSigned).
  std::function<void(const PaymentRecord&)> onSigned;
  // The output the user was shown with the quote, in the provider's base units of the bought
  // asset (the quote's expectedAmountOut). Uniswap's floor is it less the slippage tolerance, and a
  // fresh quoter answer below that floor refuses the swap; a Maya/THORChain memo's limit may not be
  // above it. Unset: Uniswap refuses to swap, and a memo may carry no limit.
  std::optional<std::string> expectedAmountOut;
  // The network fee shown with the quote, in base units of the selling chain's fee asset: every
  // transaction of the swap pays at most it with the margin of a send (TransactionOptions::shownFee),
  // Uniswap's approval and swap together. Unset: only the chains' fee ceilings apply.
  std::optional<std::string> shownFee;

  EvmChains fromAssetToEvm() const { return swapAssetToEvm(from); }
  EvmChains toAssetToEvm() const { return swapAssetToEvm(to); }
  ~MakeSwapParams();
};

struct SwapFees {
  double affiliate = 0;
  std::string asset;
  double outbound = 0;
  double liquidity = 0;
  std::string slippageBps = "null";
  std::string totalBps = "null";
  double total = 0;

  static SwapFees fromJson(const Json& json);
  std::string toString() const;
};

struct UniswapFees {
  double lpTier = 0;
  std::optional<double> uniswap;
  double network = 0;

  std::string toString() const;
};

struct SwapQuote {
  std::optional<double> amountOut;
  std::optional<std::string> memo;
  std::optional<std::chrono::system_clock::time_point> expiresAt;
  std::optional<SwapFees> fees;
  std::optional<UniswapFees> uniswapFees;
  std::optional<std::string> inboundAddress;
  std::optional<std::string> error;
  // No answer came: `error` is the request's own failure, not a text of the provider.
  bool requestFailed = false;
  // `error` is the provider's own text, as its answer wrote it.
  bool providerError = false;
  // The router a token deposit is to go through, as the quote names it (EVM sales only).
  std::optional<std::string> router;
  // `amountOut` exactly, as the whole number of base units the provider answered, and the network
  // fee of the sale in wei (Uniswap; a Maya/THORChain sale from an EVM chain asked with its
  // seller): what a swap of this quote is held to (MakeSwapParams).
  std::optional<std::string> expectedAmountOut;
  std::optional<std::string> networkFee;
  // The network's recommended least amount to sell, in the base units of the request's amount
  // (whole digits); a quote asked below it carries only this and kBelowNetworkMinimum.
  std::optional<std::string> recommendedMinAmountIn;

  // Reads a Maya/THORChain quote answer; ChainError when a member has another type.
  static SwapQuote fromJson(const Json& json);
  std::string toString() const;
};

struct SwapResponse {
  std::optional<std::string> hash;
  std::optional<std::string> explorerUrl;
  std::optional<std::string> error;
  // The swap was broadcast but not confirmed within the wait: it may still confirm, so it is
  // neither a success nor a failure, and the funds must not be swapped again meanwhile.
  bool pending = false;
  // What the swap's last signed transaction spends, whenever one was handed to the network
  // (success or pending): the caller remembers it until the network settles it.
  std::optional<PaymentRecord> record;  // An approval the swap made that the network mined before the swap itself was refused: paid
  // for, and its allowance stays for the next try. Its hash, so that the refusal can name it.
  std::optional<std::string> approvalHash;
};

// Number text forms: shortest round-trip decimal, whole values with ".0".
std::string swapNumberText(double value);
// "2023-11-14 22:13:20.000" in local time.
std::string swapTimeText(std::chrono::system_clock::time_point t);
// A swap's transactions would pay more than the network fee shown with the quote (and the margin).
inline constexpr const char* kFeeAboveShown =
    "The network fee is now above the one shown with the quote; the swap was not sent. Ask for a new quote";
// The network fee of a swap could not be priced when it was quoted.
inline constexpr const char* kFeeNotPriced = "The network fee of this swap could not be priced";
// A quote asked for less than the network's recommended minimum (SwapQuote::recommendedMinAmountIn).
inline constexpr const char* kBelowNetworkMinimum =
    "The amount is too small for the network: a swap below its minimum is likely refunded less the fees";
// What an amount that is not a whole number of base units above 0 says.
inline constexpr const char* kInvalidSwapAmount = "Invalid swap amount";
// A request's amount checked: decimal digits only (no sign, no point, no exponent), at most 78 of
// them (2^256 has 78), above 0; leading zeros are dropped. ChainError(kInvalidSwapAmount) else.
std::string baseUnitsAmount(const std::string& amount);
// The settings the swap providers read: those of the chain factory instance (empty without one).
ChainSettings swapSettings();

class Swapper {
 public:
  virtual ~Swapper() = default;
  virtual SwapQuote getQuote(const GetQuoteParams& params) = 0;
  virtual SwapResponse makeSwap(const MakeSwapParams& params) = 0;

  std::string affiliateName() const;
  void setAffiliateName(std::string name);

 private:
  mutable std::mutex mutex_;
  std::string affiliateName_;
};

// One shared provider object per type, built on first use.
const std::map<SwapperType, std::shared_ptr<Swapper>>& swapperClass();

class SwapFactory {
 public:
  explicit SwapFactory(SwapperType type);
  SwapQuote quote(const GetQuoteParams& params) { return swapper->getQuote(params); }
  SwapResponse make(const MakeSwapParams& params) { return swapper->makeSwap(params); }

  std::shared_ptr<Swapper> swapper;
};

}  // namespace chainlib
