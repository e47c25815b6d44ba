#include <gtest/gtest.h>

#include "doubles/peer_fixtures.h"

using namespace chainlib::test;

// The committed fixtures are what the pinned peer libraries compute today.
TEST(PeerFixtures, RecreatedIdentically) {
    auto result = recreateFixtures(peersDir(), "make-fixtures.mjs", peersDir() + "/fixtures");
    if (!result.ran) GTEST_SKIP() << result.skipReason;
    EXPECT_TRUE(result.differences.empty()) << "differs: " << ::testing::PrintToString(result.differences);
}
