#include "../test_support.h"

#include "app_state.h"
#include "corvane/timer/corvane_clock.h"
#include "managers/app_helpers.h"
#include "payments/in_flight.h"
#include "platform/file_dialog_desktop.h"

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

// The desktop's chooser takes the user's input away from the application: while it is open the
// idle lock cannot fire, however long the user browses, and once it closes a full delay starts.
TEST(IdleLock, NeverFiresWhileTheDesktopChooserIsOpen)
{
    CorvaneClock::useManualTime(true);
    CVAppState state;
    unlockedWithWallet(state);
    IdleDetector *detector = idleDetector();
    detector->initialize(std::chrono::seconds(60), [&] { clearAndLock(&state); });
    CorvaneClock::instance()->advance(50000);
    {
        pelko::platform::ApplicationInputBlock chooserOpen;
        EXPECT_FALSE(detector->isTimerRunning());
        detector->startIdleTimer(); // nothing the application sees restarts it meanwhile
        idleDetectorUpdateDuration(60);
        CorvaneClock::instance()->advance(10 * 60000);
        EXPECT_TRUE(state.isUnlocked()) << "locked under the chooser";
    }
    EXPECT_EQ(detector->remainingMs(), 60000);
    CorvaneClock::instance()->advance(59000);
    EXPECT_TRUE(state.isUnlocked());
    CorvaneClock::instance()->advance(1000);
    EXPECT_FALSE(state.isUnlocked()) << "the lock works again once the chooser is gone";
    detector->initialize(std::chrono::milliseconds(0), {});
    CorvaneClock::useManualTime(false);
}

// A send or swap the user started may wait a minute for its confirmation under its processing
// screen: that wait is activity, however long, and a full delay starts once its outcome is known.
TEST(IdleLock, NeverFiresWhileAPaymentTheUserStartedRuns)
{
    CorvaneClock::useManualTime(true);
    CVAppState state;
    unlockedWithWallet(state);
    IdleDetector *detector = idleDetector();
    detector->initialize(std::chrono::seconds(60), [&] { clearAndLock(&state); });
    CorvaneClock::instance()->advance(50000);
    {
        const pelko::PaymentInFlight send;
        {
            const pelko::PaymentInFlight swap; // a second one nests
        }
        CorvaneClock::instance()->advance(10 * 60000);
        EXPECT_TRUE(state.isUnlocked()) << "locked under the processing screen";
    }
    EXPECT_EQ(detector->remainingMs(), 60000);
    CorvaneClock::instance()->advance(60000);
    EXPECT_FALSE(state.isUnlocked()) << "the lock works again once the payment's outcome is known";
    detector->initialize(std::chrono::milliseconds(0), {});
    CorvaneClock::useManualTime(false);
}
