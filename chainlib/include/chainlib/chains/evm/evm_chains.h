#pragma once
// The EVM assets, their per-network settings and the chain factory names that build them.
#include <chainlib/chains/evm/evm_types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace chainlib {

enum class EvmChains { none, eth, arb_eth, bsc, arb, usdc, pelko, pelko_bsc, usdt };
std::string toString(EvmChains c);  // "EvmChains.eth"

enum class EvmCoin { ethereum, binanceSmartChain };  // both derive at m/44'/60'/0'/0/0

// Deployment values of the EVM networks, the receipt wait (shortened by tests), how deep another
// transaction at a payment's nonce must be before the payment counts as gone, and how many blocks
// a proof may read to find that transaction.
struct EvmSettings {
  std::string ethereumRpcUrl;
  std::string arbitrumRpcUrl;
  std::string bscRpcUrl;
  std::string pelkoArbitrumContract;
  std::string pelkoBscContract;
  std::chrono::milliseconds receiptPollInterval{1000};
  std::chrono::milliseconds receiptPollLimit{300000};
  std::uint64_t goneDepth = 64;
  // The most block bodies a payment's proof reads on a node that keeps no state for counts at old
  // heights, over all its checks, and in one check.
  std::uint64_t proofBlocks = 256;
  std::uint64_t proofBlocksPerCheck = 32;
};

struct EvmChainSpecs {
  EvmCoin coin = EvmCoin::ethereum;
  std::string rpcUrl;
  evm::U256 chainId = 0;
  evm::TxType transactionType = evm::TxType::eip1559;
  std::optional<std::string> historyPath;  // none: no history
  std::string uniswapRouter;
  std::string uniswapQuoter;
  std::string depositRouter;
  std::map<EvmChains, std::string> contracts;
  // Tokens such as Tether USD refuse to move an allowance from one non-zero value to another.
  bool zeroAllowanceFirst = false;
};

// The table of every EVM asset with the deployment's endpoints and contract addresses filled in.
std::map<EvmChains, EvmChainSpecs> chainSpecs(const EvmSettings& settings);
// Fails with ChainError for a key without an entry.
EvmChainSpecs chainSpec(EvmChains chain, const EvmSettings& settings);
// Asset -> chain factory name (used by the Uniswap swapper); `usdt` and `none` have none.
const std::map<EvmChains, std::string>& evmFactories();

}  // namespace chainlib
