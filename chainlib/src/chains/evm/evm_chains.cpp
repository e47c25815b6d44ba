/*
 * Holds the fixed facts of the EVM chains and tokens, such as transaction type, chain id, router
 * and contract addresses, and joins them with the RPC endpoints and token contracts that come from
 * the settings. chainSpec builds the whole table through chainSpecs and picks one row, using
 * toString to name a chain that has none. evmFactories is a separate map that needs no settings.
 */
#include <chainlib/chains/evm/evm_chains.h>

#include <chainlib/errors.h>

namespace chainlib {
namespace {

constexpr const char* kUniswapRouter = "0xE592427A0AEce92De3Edee1F18E0157C05861564";
constexpr const char* kUniswapQuoter = "0xb27308f9F90D607463bb33eA1BeBb41C27CE5AB6";
constexpr const char* kArbitrumDepositRouter = "0x700e97ef07219440487840dc472e7120a7ff11f4";

}  // namespace

// A value outside the enumerators falls through the switch and reads as "EvmChains.none".
std::string toString(EvmChains c) {
  switch (c) {
    case EvmChains::none: return "EvmChains.none";
    case EvmChains::eth: return "EvmChains.eth";
    case EvmChains::arb_eth: return "EvmChains.arb_eth";
    case EvmChains::bsc: return "EvmChains.bsc";
    case EvmChains::arb: return "EvmChains.arb";
    case EvmChains::usdc: return "EvmChains.usdc";
    case EvmChains::pelko: return "EvmChains.pelko";
    case EvmChains::pelko_bsc: return "EvmChains.pelko_bsc";
    case EvmChains::usdt: return "EvmChains.usdt";
  }
  return "EvmChains.none";
}

// Built anew on each call, because some rows copy values from the settings. none and arb_eth get
// no row. Values are matched by position, so their order must follow EvmChainSpecs.
std::map<EvmChains, EvmChainSpecs> chainSpecs(const EvmSettings& s) {
  using evm::TxType;
  std::map<EvmChains, EvmChainSpecs> t;
  t[EvmChains::eth] = {EvmCoin::ethereum, s.ethereumRpcUrl, 1, TxType::eip1559, "/account/txs/ethereum/",
                       kUniswapRouter, kUniswapQuoter, "", {{EvmChains::none, ""}}, false};
  t[EvmChains::usdt] = {EvmCoin::ethereum, s.ethereumRpcUrl, 1, TxType::eip1559, "/account/txs/ethereum/",
                        kUniswapRouter, kUniswapQuoter, "0xe3985E6b61b814F7Cdb188766562ba71b446B46d",
                        {{EvmChains::eth, "0xdAC17F958D2ee523a2206206994597C13D831ec7"}}, true};
  // EvmSender::fillFees reads the fee history for eip1559 alone; legacy and eip2930 are priced
  // from the node's gas price.
  t[EvmChains::bsc] = {EvmCoin::binanceSmartChain, s.bscRpcUrl, 56, TxType::legacy, "/account/txs/binance/",
                       kUniswapRouter, kUniswapQuoter, "", {{EvmChains::none, ""}}, false};
  t[EvmChains::arb] = {EvmCoin::ethereum, s.arbitrumRpcUrl, 42161, TxType::eip2930, "/account/txs/arbitrum/",
                       kUniswapRouter, kUniswapQuoter, kArbitrumDepositRouter,
                       {{EvmChains::arb, "0x912CE59144191C1204E64559FE8253a0e49E6548"},
                        {EvmChains::eth, "0xB50721BCf8d664c30412Cfbc6cf7a15145234ad1"}},
                       false};
  // USDC lives on Arbitrum, so its router deposits go to the Arbitrum router.
  t[EvmChains::usdc] = {EvmCoin::ethereum, "", 0, TxType::eip2930, std::nullopt, "", kUniswapQuoter,
                        kArbitrumDepositRouter,
                        {{EvmChains::arb, "0xaf88d065e77c8cC2239327C5EDb3A432268e5831"},
                         {EvmChains::eth, "0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48"}},
                        false};
  // Like usdc, this row has an empty URL and chain id 0; its contract is keyed by the chain that
  // hosts it, here arb.
  t[EvmChains::pelko] = {EvmCoin::ethereum, "", 0, TxType::eip2930, std::nullopt, "", kUniswapQuoter, "",
                         {{EvmChains::arb, s.pelkoArbitrumContract}}, false};
  t[EvmChains::pelko_bsc] = {EvmCoin::binanceSmartChain, "", 0, TxType::legacy, std::nullopt, "", "", "",
                             {{EvmChains::bsc, s.pelkoBscContract}}, false};
  return t;
}

// Returns a copy, since the table dies with the call. For example, arb_eth throws "No chain specs
// for EvmChains.arb_eth".
EvmChainSpecs chainSpec(EvmChains chain, const EvmSettings& settings) {
  auto table = chainSpecs(settings);
  auto it = table.find(chain);
  if (it == table.end()) throw ChainError("No chain specs for " + toString(chain));
  return it->second;
}

// Built once on first use, so the reference stays valid between calls. Its keys differ from those
// of chainSpecs: arb_eth is here, usdt is not.
const std::map<EvmChains, std::string>& evmFactories() {
  static const std::map<EvmChains, std::string> t{
      {EvmChains::eth, "ethereum"}, {EvmChains::arb_eth, "arbitrum_eth"}, {EvmChains::bsc, "binance"},
      {EvmChains::arb, "arbitrum"}, {EvmChains::usdc, "usdc"},            {EvmChains::pelko, "pelko"},
      {EvmChains::pelko_bsc, "pelko_bsc"}};
  return t;
}

}  // namespace chainlib
