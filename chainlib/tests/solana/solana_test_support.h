#pragma once
// Shared set-up of the Solana tests: the web3.js key fixtures and a chain context on a node.
#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include "peer_fixtures.h"
#include "test_keys.h"

#include <algorithm>
#include <string>
#include <vector>

namespace chainlib::test {

inline const Json& solanaFixture() {
    static const Json j = loadFixture("solana.json", peersDir() + "/solana/fixtures");
    return j;
}
inline const Json& me() { return solanaFixture()["keys"][0]; }
inline const Json& other() { return solanaFixture()["keys"][1]; }
inline const Json& third() { return solanaFixture()["keys"][2]; }

// Waits of 300 ms, polled every 10 ms.
inline ChainContext contextFor(const std::string& url, const std::string& credential = rsaTestKey().privatePkcs8Pem) {
    ChainContext c;
    c.credential = credential;
    c.settings.values["solana.rpcUrl"] = url;
    c.settings.values["solana.pelkoMint"] = base58Encode(sha256(asBytes("pelko-mint")));
    c.settings.values["solana.confirmPollIntervalMs"] = "10";
    c.settings.values["solana.confirmPollLimitMs"] = "300";
    return c;
}

inline int count(const std::vector<std::string>& methods, const std::string& name) {
    return static_cast<int>(std::count(methods.begin(), methods.end(), name));
}

}  // namespace chainlib::test
