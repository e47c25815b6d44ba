/*
 * Runs an IdleDetector with real waits to pin down when its timer runs, fires and restarts. Delays
 * are short where the expiry must happen, and long where only the remaining time is compared.
 */
#include "../test_support.h"

#include "managers/idle_detector.h"

using namespace pelko;
using namespace std::chrono_literals;
using pelko::test::spin;
using pelko::test::waitUntil;

TEST(IdleDetector, ZeroDelayStartsNothingEver)
{
    IdleDetector detector;
    int fired = 0;
    detector.initialize(0ms, [&] { ++fired; });
    EXPECT_FALSE(detector.isTimerRunning());
    detector.startIdleTimer(); // pointer activity
    EXPECT_FALSE(detector.isTimerRunning());
    detector.updateIdleDuration(0ms);
    EXPECT_FALSE(detector.isTimerRunning());
    spin(30);
    EXPECT_EQ(fired, 0);
}

TEST(IdleDetector, ExpiryRunsTheActionAndStartsAgain)
{
    IdleDetector detector;
    int fired = 0;
    detector.initialize(20ms, [&] { ++fired; });
    // A second firing proves that the timer rearms itself, since nothing else restarts it here.
    ASSERT_TRUE(waitUntil([&] { return fired >= 2; }));
    EXPECT_TRUE(detector.isTimerRunning());
}

TEST(IdleDetector, PointerActivityPostponesTheExpiry)
{
    IdleDetector detector;
    int fired = 0;
    // Far longer than the spin, however slow the machine.
    detector.initialize(600000ms, [&] { ++fired; });
    // Takes about 300 ms off the remaining 600000, so that a restart shows as a larger value.
    spin(300);
    const int before = detector.remainingMs();
    detector.startIdleTimer();
    EXPECT_GT(detector.remainingMs(), before); // a full delay again, not what was left
    EXPECT_EQ(fired, 0);
}

TEST(IdleDetector, ChangingTheDelayStopsOrStartsTheTimer)
{
    IdleDetector detector;
    int fired = 0;
    detector.initialize(300ms, [&] { ++fired; });
    detector.updateIdleDuration(0ms);
    EXPECT_FALSE(detector.isTimerRunning());
    // Activity must not revive a timer whose delay is now zero, even though it ran before.
    detector.startIdleTimer();
    EXPECT_FALSE(detector.isTimerRunning());
    detector.updateIdleDuration(5000ms); // from 0 to a delay: starts at once
    EXPECT_TRUE(detector.isTimerRunning());
    EXPECT_GT(detector.remainingMs(), 4000);
}
