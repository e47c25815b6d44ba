#pragma once
// The bitcoinjs-lib fixtures (chainlib/tests/peers/bitcoin/fixtures/bitcoin.json), read once.

#include <chainlib/json.h>

#include "doubles/peer_fixtures.h"

namespace btctest {

inline std::string fixturesDir() { return chainlib::test::peersDir() + "/bitcoin/fixtures"; }

inline const chainlib::Json& fixtures() {
    static const chainlib::Json data = chainlib::test::loadFixture("bitcoin.json", fixturesDir());
    return data;
}

}  // namespace btctest
