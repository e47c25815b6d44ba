#pragma once
// ERC-20 tokens on a host EVM network: balances from the contract, transfers with a memo,
// exact approvals, router deposits and the Uniswap V3 calls.
#include <chainlib/chains/evm/ethereum.h>

namespace chainlib {

// A token's allowance could not be read (the node's text is logged).
inline constexpr const char* kAllowanceUnreadable = "The token's allowance could not be read; nothing was sent.";

enum class SwapRouter { maya, uniswap };
std::string toString(SwapRouter r);  // "SwapRouter.maya"

class ERC20 : public Ethereum {
 public:
  ERC20(ChainContext context, EvmChains chain, EvmChains L2 = EvmChains::none);

  // The token's contract on its host network; fails when the entry has none.
  std::string getAssetAddressInChain() const;
  // Points approvals, deposits and swaps at the host network's Maya/THORChain or Uniswap router.
  void router(SwapRouter which);
  const std::string& routerAddress() const { return routerAddress_; }
  const EvmChainSpecs& L2Specs() const { return L2Specs_; }
  EvmChains L2AssetType() const { return L2AssetType_; }
  const EvmChainSpecs& networkSpecs() const override { return L2Specs_; }

  std::string getBalance(const std::string& address) override;
  evm::CallRequest buildTransactionParameters(const SecretBytes& privateKey, const std::string& to,
                                              const std::string& amount, TransactionTypes type,
                                              const TransactionOptions& options = {}) override;
  // An approval first reads the allowance and sends nothing when it already covers the amount
  // (the answer is then ""); tokens that refuse a change between two non-zero allowances are set
  // to zero first. The hash returned is that of the last transaction sent.
  std::string makeTransation(const std::string& privateKeyHex, const std::string& to, const std::string& amount,
                             const TransactionOptions& options = {}) override;
  std::optional<TxDetails> parseApiToTxDetails(const Json& item) override;

  // The allowance `owner` gives `spender` on this token.
  evm::U256 allowance(const std::string& owner, const std::string& spender);
  // Makes the allowance of `spender` at least `amount` by an exact approval; "" when nothing was
  // sent, else the last transaction's hash. Each approval pays at most the shown fee of `options`
  // (FeeRefused above it, nothing signed), fills `options.record` and is handed to
  // `options.onSigned` before it is posted.
  std::string ensureAllowance(const SecretBytes& privateKey, const std::string& spender, const evm::U256& amount,
                              const TransactionOptions& options = {});
  evm::Address assetAddress() const;  // getAssetAddressInChain as an address

 private:

  std::string routerAddress_;
  EvmChainSpecs L2Specs_;
  EvmChains L2AssetType_;
};

class Arbitrum : public ERC20 {
 public:
  explicit Arbitrum(ChainContext context) : ERC20(std::move(context), EvmChains::arb) {}
};
class USDC : public ERC20 {
 public:
  explicit USDC(ChainContext context) : ERC20(std::move(context), EvmChains::usdc, EvmChains::arb) {}
};
class PelkoARB : public ERC20 {
 public:
  explicit PelkoARB(ChainContext context) : ERC20(std::move(context), EvmChains::pelko, EvmChains::arb) {}
};
class PelkoBSC : public ERC20 {
 public:
  explicit PelkoBSC(ChainContext context) : ERC20(std::move(context), EvmChains::pelko_bsc, EvmChains::bsc) {}
};
class USDT : public ERC20 {
 public:
  explicit USDT(ChainContext context) : ERC20(std::move(context), EvmChains::usdt, EvmChains::eth) {}
};

}  // namespace chainlib
