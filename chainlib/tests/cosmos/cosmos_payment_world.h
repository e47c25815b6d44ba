#pragma once
// A Cosmos family world for payments: the fixture's accounts on a node double whose fees need no
// lookup beyond one constant, with short, counted waits.

#include "cosmos_test_support.h"
#include "doubles/send_outcome.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace chainlib::test {

inline const char* const kKeys[] = {"cacao", "maya", "rune", "kuji", "usk"};

inline std::string accountAddress(const std::string& chainKey, std::size_t mnemonic = 0) {
    const auto index = std::find(std::begin(kKeys), std::end(kKeys), chainKey) - std::begin(kKeys);
    return cosmosFixture()["accounts"][mnemonic * 5 + index]["address"];
}

// A world whose fees need no lookup beyond one constant (or the Kujira probe's demand). A lost
// answer is looked up four times, a millisecond apart: the count, not the time, decides. Another
// transaction that took a held payment's sequence lets it go two blocks deep.
struct PaymentWorld : CosmosWorld {
    explicit PaymentWorld(const std::string& key) : CosmosWorld(key) {
        if (key == "rune")
            node.http.reply("GET", "/thorchain/constants", Reply::json(cosmosConstants(2000000)));
        else if (key == "kuji" || key == "usk")
            node.minFee = 3000;
        else
            midgard.reply("GET", "/v2/mayachain/constants", Reply::json(cosmosConstants(2000000000)));
        node.setAccount(accountAddress(key), 12, 7);
        settings.values["cosmos.confirmPollIntervalMs"] = "1";
        settings.values["cosmos.confirmPollLimitMs"] = "3";
        settings.values["cosmos.timeoutMs"] = "2000";
        settings.values["cosmos.goneDepth"] = "2";
    }
    // Sends `amount` base units to the second account.
    SendOutcome send(TransactionOptions options = {}, const std::string& amount = "10") {
        options.memo = "m";
        return sendOutcome([&] { return build()->makeTransation(keyHex(), accountAddress(key, 1), amount, options); });
    }
    // The hashes of the transfers the node took (no fee probe), in order.
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        for (const auto& tx : node.submitted())
            if (tx.chainIdThatVerifies == chainIdOf(key) && tx.code == 0) out.push_back(upperHexOf(sha256(fromHex(tx.txRawHex))));
        return out;
    }
    // Broadcasts other than Kujira's fee probes.
    std::size_t transfersPosted() {
        std::size_t probes = 0;
        for (const auto& tx : node.submitted())
            if (tx.chainIdThatVerifies == node.probeChainId) ++probes;
        return node.http.requests("POST", "/cosmos/tx/v1beta1/txs").size() - probes;
    }
    std::size_t lookUps(const std::string& hash) { return node.http.requests("GET", "/cosmos/tx/v1beta1/txs/" + hash).size(); }
    bool logged(const std::string& part) {
        for (const auto& line : logLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace chainlib::test
