// The committed EVM fixtures are what the pinned peer libraries produce today.
#include "doubles/peer_fixtures.h"

#include <gtest/gtest.h>

using namespace chainlib::testing;

TEST(EvmPeers, FixturesAreReproducible) {
  RecreateResult r = recreateFixtures(peersDir(), "evm/make-fixtures.mjs", peersDir() + "/evm/fixtures");
  if (!r.ran) GTEST_SKIP() << r.skipReason;
  EXPECT_TRUE(r.differences.empty()) << "differs: " << ::testing::PrintToString(r.differences);
}
