#pragma once
// Shared set-up of the Cosmos family tests: the CosmJS fixture and a loopback world (node,
// Midgard, THORChain RPC, maker API) wired into the settings.

#include "chains/cosmos/cosmos_tx.h"
#include "doubles/cosmos_node_double.h"
#include "doubles/peer_fixtures.h"

#include <chainlib/chain_factory.h>
#include <chainlib/chains/cosmos/kujira.h>
#include <chainlib/chains/cosmos/maya.h>
#include <chainlib/chains/cosmos/thor.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace chainlib::test {

inline const Json& cosmosFixture() {
    static const Json fixture = loadFixture("cosmos.json", peersDir() + "/cosmos/fixtures");
    return fixture;
}

inline std::string factoryNameOf(const std::string& chainKey) {
    if (chainKey == "cacao") return "maya";
    if (chainKey == "maya") return "maya_token";
    if (chainKey == "rune") return "thor";
    if (chainKey == "kuji") return "kujira";
    return "usk";
}

inline const Json& fixtureTx(const std::string& name) {
    for (const auto& t : cosmosFixture()["txs"])
        if (t["name"] == name) return t;
    throw std::runtime_error("no fixture tx " + name);
}

inline std::string upperHexOf(ByteView b) {
    std::string h = toHex(b);
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::toupper(c); });
    return h;
}

inline CosmosNodeDouble::Expect expectFor(const std::string& chainKey) {
    if (chainKey == "cacao")
        return {{"/types.MsgSend", "/types.MsgDeposit"}, "cacao", "cacao", 5000000000ull, "MAYA.CACAO"};
    if (chainKey == "maya")
        return {{"/types.MsgSend", "/types.MsgDeposit"}, "maya", "cacao", 4000000ull, "MAYA.CACAO"};
    if (chainKey == "rune")
        return {{"/types.MsgSend", "/types.MsgDeposit"}, "rune", "rune", 50000000ull, "THOR.RUNE"};
    if (chainKey == "kuji") return {{"/cosmos.bank.v1beta1.MsgSend"}, "ukuji", "ukuji", 500000ull, ""};
    return {{"/cosmos.bank.v1beta1.MsgSend"}, cosmos::kUskDenom, cosmos::kUskDenom, 500000ull, ""};
}

inline std::string chainIdOf(const std::string& chainKey) {
    if (chainKey == "cacao" || chainKey == "maya") return "mayachain-mainnet-v1";
    if (chainKey == "rune") return "thorchain-mainnet-v1";
    return "kaiyo-1";
}

inline std::string prefixOf(const std::string& chainKey) {
    if (chainKey == "cacao" || chainKey == "maya") return "maya";
    if (chainKey == "rune") return "thor";
    return "kujira";
}

// One chain's outside world on loopback.
struct CosmosWorld {
    explicit CosmosWorld(const std::string& chainKey, std::string nodeChainId = "")
        : key(chainKey),
          node(nodeChainId.empty() ? chainIdOf(chainKey) : nodeChainId, prefixOf(chainKey),
               expectFor(chainKey)) {
        settings.makerApiHost = maker.url();
        settings.values = {{"cosmos.mayaNodeUrl", node.url()},
                           {"cosmos.mayaMidgardUrl", midgard.url()},
                           {"cosmos.thorNodeUrl", node.url()},
                           {"cosmos.thorRpcUrl", rpc.url()},
                           {"cosmos.mayaRpcUrl", rpc.url()},
                           {"cosmos.kujiraRpcUrl", rpc.url()},
                           {"cosmos.kujiraNodeUrl", node.url()},
                           {"cosmos.confirmPollIntervalMs", "10"},
                           {"cosmos.confirmPollLimitMs", "300"}};
        settings.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logs.push_back(line);
        };
        node.probeChainId = chainIdOf(chainKey) + "-fee-probe";
        rpc.reply("GET", "/status", Reply::json(tendermintStatus(chainIdOf(chainKey))));
        rpc.handle("GET", "/block_results", [this](const RecordedRequest& r) { return node.blockResults(r); });
    }

    template <typename T = Maya>
    std::unique_ptr<T> build(const std::string& token = "token-1") {
        auto chain = ChainFactory::create(factoryNameOf(key), token, "", settings);
        T* typed = dynamic_cast<T*>(chain.get());
        if (!typed) throw std::runtime_error("unexpected class");
        chain.release();
        return std::unique_ptr<T>(typed);
    }

    // The fixture account's key and the node's account for it.
    std::string keyHex(std::size_t mnemonic = 0) {
        return build()->initMnemonic(cosmosFixture()["accounts"][mnemonic * 5]["mnemonic"]);
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex);
        return logs;
    }

    std::string key;
    HttpDouble midgard, rpc, maker;
    CosmosNodeDouble node;
    ChainSettings settings;
    std::mutex logMutex;
    std::vector<std::string> logs;
};

}  // namespace chainlib::test
