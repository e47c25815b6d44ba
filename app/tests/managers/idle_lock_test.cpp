#include "../test_support.h"

#include "app_state.h"
#include "managers/app_helpers.h"

#include <QSignalSpy>

using namespace pelko;

namespace {
CVAppState *unlockedWithWallet(CVAppState &state)
{
    state.setWallets({std::make_shared<WalletStruct>()});
    state.setIsUnlocked(true);
    return &state;
}
} // namespace

TEST(IdleLock, LocksOnlyWithWalletsAndNoScanOpen)
{
    {
        CVAppState state;
        unlockedWithWallet(state);
        QSignalSpy spy(&state, &CVAppState::changed);
        clearAndLock(&state);
        EXPECT_FALSE(state.isUnlocked());
        EXPECT_EQ(spy.count(), 1);
    }
    {
        CVAppState state;
        unlockedWithWallet(state);
        state.setScanInProgress(true);
        QSignalSpy spy(&state, &CVAppState::changed);
        clearAndLock(&state);
        EXPECT_TRUE(state.isUnlocked());
        EXPECT_EQ(spy.count(), 0);
    }
    {
        CVAppState state;
        state.setIsUnlocked(true);
        clearAndLock(&state);
        EXPECT_TRUE(state.isUnlocked());
    }
}

TEST(IdleLock, StoredDelayOfZeroStartsNoTimer)
{
    CVAppState state;
    state.setIdleSeconds(0);
    idleDetectorInit(&state);
    EXPECT_FALSE(idleDetector()->isTimerRunning());
    idleDetector()->startIdleTimer();
    EXPECT_FALSE(idleDetector()->isTimerRunning());

    idleDetectorUpdateDuration(300);
    EXPECT_TRUE(idleDetector()->isTimerRunning());
    EXPECT_GT(idleDetector()->remainingMs(), 299000);
    idleDetectorUpdateDuration(0);
    EXPECT_FALSE(idleDetector()->isTimerRunning());
}

TEST(IdleLock, ADelayBeyondTheTimersRangeStillLocks)
{
    // 3,000,000 s is more milliseconds than an int holds; the lock must not silently go away.
    idleDetectorUpdateDuration(3000000);
    EXPECT_TRUE(idleDetector()->isTimerRunning());
    EXPECT_GT(idleDetector()->remainingMs(), 2000000000);
    idleDetectorUpdateDuration(0);
}

TEST(IdleLock, ExpiryLocksAndTheTimerStartsAgain)
{
    CVAppState state;
    unlockedWithWallet(state);
    IdleDetector detector;
    detector.initialize(std::chrono::milliseconds(20), [&] { clearAndLock(&state); });
    ASSERT_TRUE(pelko::test::waitUntil([&] { return !state.isUnlocked(); }));
    EXPECT_TRUE(detector.isTimerRunning());
}
