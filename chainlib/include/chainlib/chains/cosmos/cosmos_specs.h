#pragma once
// The chains built on the Cosmos SDK: one settings row per chain.
//
// Deployment settings read (ChainSettings::values), each the scheme and host of a service,
// without a trailing "/":
//   "cosmos.mayaNodeUrl"      Maya node; its Cosmos REST interface is under "/cosmos"
//   "cosmos.mayaMidgardUrl"   Maya Midgard; network constants at "/v2/mayachain/constants"
//   "cosmos.thorNodeUrl"      THORChain node; REST under "/cosmos", constants at "/thorchain/constants"
//   "cosmos.thorRpcUrl"       THORChain CometBFT RPC; "/status" names the network,
//                             "/block_results" tells a held payment's success or failure
//   "cosmos.mayaRpcUrl", "cosmos.kujiraRpcUrl"   the CometBFT RPC of Maya and Kujira, for
//       "/block_results" (unset: a held payment found only in a block body reads unproven)
//   "cosmos.kujiraNodeUrl"    Kujira node; REST under "/cosmos"
//   "cosmos.cosmosHubNodeUrl" Cosmos Hub node (no factory name builds it)
//   "cosmos.timeoutMs"        every request's time limit (30000)
//   "cosmos.confirmPollIntervalMs" (1000), "cosmos.confirmPollLimitMs" (60000)   the look-up
//       of a transaction whose broadcast answer was lost
//   "cosmos.goneDepth" (50)   blocks above another transaction that took a held payment's
//       sequence before the payment is let go; it must also cover how far a node's transaction
//       index may trail its state
//   "cosmos.mayaMaxFee" (50000000000), "cosmos.thorMaxFee" (100000000),
//   "cosmos.kujiraMaxFee" (1000000)   ceilings on the fee, in the fee's base units

#include <chainlib/chain.h>
#include <chainlib/chain_settings.h>
#include <chainlib/units.h>

#include <map>
#include <optional>
#include <string>

namespace chainlib {

enum class CosmosChains { maya, cacao, rune, atom, kuji, usk };

// "CosmosChains.cacao"
std::string toString(CosmosChains chain);

struct CosmosChainSpecs {
    std::string denom;
    std::string prefix;  // Bech32 prefix of account addresses
    std::string nodeUrl;  // base of the node's Cosmos REST interface, ends in "/cosmos"
    std::string derivationPath;
    BigInt unitFactor;  // base units in one coin
    unsigned decimals = 0;  // unitFactor == 10^decimals
    std::string chainId;
    std::string constantsUrl;  // empty where the chain has no network constants
    std::string rpcUrl;  // the chain's CometBFT RPC; empty when not set
    APIParams apiParams;
    std::optional<std::string> feeDenom;  // when the fee is paid in another denomination
    std::optional<std::string> gasLimit;  // decimal text; half a coin when absent

    const std::string& effectiveFeeDenom() const { return feeDenom ? *feeDenom : denom; }

    // The whole table with the deployment's hosts filled in.
    static std::map<CosmosChains, CosmosChainSpecs> chainSpecs(const ChainSettings& settings);
    static CosmosChainSpecs forChain(CosmosChains chain, const ChainSettings& settings);
};

namespace cosmos {
constexpr const char* kUskDenom =
    "factory/kujira1qk00h5atutpsv900x202pxx42npjr9thg58dnqpa72f2p7m2luase444a7/uusk";
}

}  // namespace chainlib
