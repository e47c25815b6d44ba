/*
 * Checks that the core library links and reports version 1.
 */
#include <gtest/gtest.h>
namespace pelko { int coreLibraryVersion(); }
TEST(CoreLibrary, Links) { EXPECT_EQ(pelko::coreLibraryVersion(), 1); }
