/*
 * Maps chain and token keys to factory lambdas, so that one call to registerEvmChains makes the
 * EVM family creatable by name. The lambdas capture nothing and pass on the ChainContext they are
 * given, and three entries also pass a fixed EvmChains value.
 */
#include <chainlib/chains/evm/erc20.h>
#include <chainlib/chains/evm/ethereum.h>

#include <chainlib/chain_factory.h>

namespace chainlib {

void registerEvmChains(ChainRegistry& registry) {
  registry.add("ethereum", [](const ChainContext& c) { return std::make_unique<Ethereum>(c, EvmChains::eth); });
  registry.add("arbitrum_eth", [](const ChainContext& c) { return std::make_unique<ArbitrumETH>(c, EvmChains::arb); });
  registry.add("binance", [](const ChainContext& c) { return std::make_unique<BinanceSmartChain>(c, EvmChains::bsc); });
  // "arbitrum" and "arbitrum_eth" are separate keys that build different classes.
  registry.add("arbitrum", [](const ChainContext& c) { return std::make_unique<Arbitrum>(c); });
  registry.add("usdc", [](const ChainContext& c) { return std::make_unique<USDC>(c); });
  registry.add("pelko", [](const ChainContext& c) { return std::make_unique<PelkoARB>(c); });
  registry.add("pelko_bsc", [](const ChainContext& c) { return std::make_unique<PelkoBSC>(c); });
  registry.add("usdt", [](const ChainContext& c) { return std::make_unique<USDT>(c); });
}

}  // namespace chainlib
