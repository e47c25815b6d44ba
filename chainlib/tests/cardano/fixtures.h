/*
 * Parses the fixture JSON on the first call only and hands each caller the same read-only object,
 * kept until the process ends.
 */
#pragma once
// The cardano-serialization-lib fixtures (chainlib/tests/peers/cardano/fixtures/cardano.json).

#include <chainlib/json.h>

#include "doubles/peer_fixtures.h"

namespace adatest {

inline std::string fixturesDir() { return chainlib::test::peersDir() + "/cardano/fixtures"; }

inline const chainlib::Json& fixtures() {
    static const chainlib::Json data = chainlib::test::loadFixture("cardano.json", fixturesDir());
    return data;
}

}  // namespace adatest
