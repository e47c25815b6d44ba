#include <chainlib/chains/cosmos/cosmos_specs.h>

namespace chainlib {

std::string toString(CosmosChains chain) {
    switch (chain) {
    case CosmosChains::maya: return "CosmosChains.maya";
    case CosmosChains::cacao: return "CosmosChains.cacao";
    case CosmosChains::rune: return "CosmosChains.rune";
    case CosmosChains::atom: return "CosmosChains.atom";
    case CosmosChains::kuji: return "CosmosChains.kuji";
    case CosmosChains::usk: return "CosmosChains.usk";
    }
    return "CosmosChains.unknown";
}

namespace {

BigInt pow10(unsigned n) {
    BigInt v = 1;
    for (unsigned i = 0; i < n; ++i) v *= 10;
    return v;
}

// An unset host stays empty so that the first request fails with a clear error instead of
// going to a made-up address.
std::string under(const std::string& host, const char* path) {
    return host.empty() ? std::string() : host + path;
}

CosmosChainSpecs row(std::string denom, std::string prefix, std::string nodeUrl, std::string path,
                     unsigned decimals, std::string chainId, std::string constantsUrl,
                     std::optional<std::string> historyPath,
                     std::optional<std::string> feeDenom = std::nullopt,
                     std::optional<std::string> gasLimit = std::nullopt) {
    CosmosChainSpecs s;
    s.denom = std::move(denom);
    s.prefix = std::move(prefix);
    s.nodeUrl = std::move(nodeUrl);
    s.derivationPath = std::move(path);
    s.decimals = decimals;
    s.unitFactor = pow10(decimals);
    s.chainId = std::move(chainId);
    s.constantsUrl = std::move(constantsUrl);
    s.apiParams.historyPath = std::move(historyPath);
    s.feeDenom = std::move(feeDenom);
    s.gasLimit = std::move(gasLimit);
    return s;
}

}  // namespace

std::map<CosmosChains, CosmosChainSpecs> CosmosChainSpecs::chainSpecs(const ChainSettings& settings) {
    const std::string mayaNode = under(settings.value("cosmos.mayaNodeUrl"), "/cosmos");
    const std::string mayaConstants =
        under(settings.value("cosmos.mayaMidgardUrl"), "/v2/mayachain/constants");
    const std::string thorNode = under(settings.value("cosmos.thorNodeUrl"), "/cosmos");
    const std::string thorConstants =
        under(settings.value("cosmos.thorNodeUrl"), "/thorchain/constants");
    const std::string kujiraNode = under(settings.value("cosmos.kujiraNodeUrl"), "/cosmos");
    const std::string hubNode = under(settings.value("cosmos.cosmosHubNodeUrl"), "/cosmos");
    const std::string thorPath = "m/44'/931'/0'/0/0";
    const std::string cosmosPath = "m/44'/118'/0'/0/0";

    std::map<CosmosChains, CosmosChainSpecs> t;
    t.emplace(CosmosChains::maya, row("maya", "maya", mayaNode, thorPath, 4, "mayachain-mainnet-v1",
                                      mayaConstants, "/account/txs/maya/", "cacao", "4000000"));
    t.emplace(CosmosChains::cacao, row("cacao", "maya", mayaNode, thorPath, 10,
                                       "mayachain-mainnet-v1", mayaConstants, "/account/txs/maya/"));
    t.emplace(CosmosChains::rune, row("rune", "thor", thorNode, thorPath, 8, "thorchain-mainnet-v1",
                                      thorConstants, "/account/txs/thor/"));
    t.emplace(CosmosChains::atom,
              row("atom", "cosmos", hubNode, cosmosPath, 8, "cosmoshub-4", "", std::nullopt));
    t.emplace(CosmosChains::kuji, row("ukuji", "kujira", kujiraNode, cosmosPath, 6, "kaiyo-1", "",
                                      "/account/txs/kujira/"));
    t.emplace(CosmosChains::usk, row(cosmos::kUskDenom, "kujira", kujiraNode, cosmosPath, 6,
                                     "kaiyo-1", "", "/account/txs/kujira/"));
    const std::string mayaRpc = settings.value("cosmos.mayaRpcUrl");
    const std::string thorRpc = settings.value("cosmos.thorRpcUrl");
    const std::string kujiraRpc = settings.value("cosmos.kujiraRpcUrl");
    for (auto& [chain, spec] : t)
        spec.rpcUrl = spec.prefix == "maya" ? mayaRpc : spec.prefix == "thor" ? thorRpc : spec.prefix == "kujira" ? kujiraRpc : "";
    return t;
}

CosmosChainSpecs CosmosChainSpecs::forChain(CosmosChains chain, const ChainSettings& settings) {
    return chainSpecs(settings).at(chain);
}

}  // namespace chainlib
