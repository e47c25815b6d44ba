#pragma once
// What a chain object is built with: the deployment's settings and the provider credential.
// Hosts, tokens and keys always come from here, never from the source.

#include <functional>
#include <map>
#include <string>

namespace chainlib {

struct ChainSettings {
    // Host of the maker's REST API ("https://api.example.com"); histories live under "/api/v1".
    std::string makerApiHost;
    // Family settings by key ("bitcoin.indexerUrl", ...); each family's header lists its keys.
    std::map<std::string, std::string> values;
    // The debug console; stderr when empty. Never handed a secret.
    std::function<void(const std::string&)> log;

    // The value under `key`, or `fallback` when it is not set.
    std::string value(const std::string& key, const std::string& fallback = "") const;
    void debugLog(const std::string& line) const;
};

// Everything a chain constructor receives from the factory.
struct ChainContext {
    // The factory's provider credential ("" when unset): the RSA key in PEM form for the EVM and
    // Solana transports, the indexer's project id for Cardano; other chains ignore it.
    std::string credential;
    ChainSettings settings;
};

}  // namespace chainlib
