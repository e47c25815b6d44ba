// The committed EVM fixtures are what the pinned peer libraries produce today.
#include "doubles/peer_fixtures.h"

#include <gtest/gtest.h>

using namespace chainlib::test;

TEST(EvmPeers, FixturesAreReproducible) {
  const std::string dir = PELKO_EVM_PEERS_DIR;
  RecreateResult r = recreateFixtures(dir, "make-fixtures.mjs", dir + "/fixtures");
  if (!r.ran) GTEST_SKIP() << r.skipReason;
  EXPECT_TRUE(r.differences.empty()) << "differs: " << ::testing::PrintToString(r.differences);
}
