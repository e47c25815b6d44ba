/*
 * Drives a ConnectionManager through a fake platform whose reports and lookup answers the tests
 * control, and counts the no-internet notices that reach a recording toast service. A test awaits
 * initialize(), then sends reports or answers lookups by index. Checks finish asynchronously, so
 * the tests wait on checksRunning() before they read the state those checks leave behind.
 */
#include "../test_support.h"

#include "managers/connection_manager.h"
#include "platform/fakes/fake_connectivity.h"

using namespace pelko;
using namespace pelko::platform;
using pelko::test::await;
using pelko::test::waitUntil;

namespace {

// The order of the members matters: the manager is given pointers to the platform and the
// notifications, so it is built last and destroyed first.
struct Watch
{
    FakeConnectivity platform;
    RecordingToastService toasts;
    NotificationManager notifications{&toasts};
    ConnectionManager manager;

    explicit Watch(bool forceOnline = false)
        : manager(&platform, &notifications, {QStringLiteral("probe.example"), forceOnline})
    {
    }

    // Cumulative: a notice that has been removed still counts, which is why a second outage gives
    // 2 here but only 1 active.
    int notices() const { return toasts.countOf(NotificationManager::noInternetContent); }
    int activeNotices() const { return toasts.active.size(); }
    bool idle() const { return manager.checksRunning() == 0; }
};

} // namespace

TEST(ConnectivityWatch, OfflineStartShowsOneNoticeAndOnlineRemovesIt)
{
    Watch w;
    w.platform.kinds = {ConnectionKind::None};
    await(w.manager.initialize());
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_FALSE(w.manager.isConnected());
    EXPECT_EQ(w.notices(), 1);
    EXPECT_EQ(w.activeNotices(), 1);
    EXPECT_TRUE(w.platform.lookedUp.isEmpty()); // nothing to look up without a connection

    // Repeated offline reports never stack a second notice.
    w.platform.report({ConnectionKind::None});
    w.platform.report({ConnectionKind::None});
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_EQ(w.notices(), 1);

    // From here the fake answers lookups with success by itself, so the Wifi report ends in one
    // lookup of the probe host.
    w.platform.autoAnswer = true;
    w.platform.report({ConnectionKind::Wifi});
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_TRUE(w.manager.isConnected());
    EXPECT_EQ(w.activeNotices(), 0);
    EXPECT_EQ(w.platform.lookedUp, QStringList{"probe.example"});

    // Lost again: shown again, once.
    w.platform.report({ConnectionKind::None});
    w.platform.report({ConnectionKind::None});
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_EQ(w.notices(), 2);
    EXPECT_EQ(w.activeNotices(), 1);
}

TEST(ConnectivityWatch, ConnectedButNamesDoNotResolveShowsTheNotice)
{
    Watch w;
    w.platform.kinds = {ConnectionKind::Ethernet};
    // False makes the fake answer that the name did not resolve. Left unset, as in the next test,
    // lookups stay pending until answered by hand.
    w.platform.autoAnswer = false;
    await(w.manager.initialize());
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_FALSE(w.manager.isConnected());
    EXPECT_EQ(w.activeNotices(), 1);
}

TEST(ConnectivityWatch, StaleCheckNeverWins)
{
    Watch w;
    w.platform.kinds = {ConnectionKind::Wifi};
    await(w.manager.initialize());       // check 1: lookup pending
    w.platform.report({ConnectionKind::Mobile}); // check 2: lookup pending
    // Both lookups must be pending before either is answered, because answerLookup() picks by
    // index: 0 is the Wifi check, 1 the Mobile one.
    ASSERT_TRUE(waitUntil([&] { return w.platform.pending.size() == 2; }));

    w.platform.answerLookup(1, true);  // the newer check answers first: online
    // The Wifi check is still running, so this waits for a count of 1 and not for idle.
    ASSERT_TRUE(waitUntil([&] { return w.manager.checksRunning() == 1; }));
    EXPECT_TRUE(w.manager.isConnected());
    w.platform.answerLookup(0, false); // the older one answers late: ignored
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_TRUE(w.manager.isConnected());
    EXPECT_EQ(w.notices(), 0);
}

TEST(ConnectivityWatch, FailedLookupEndsOnlyThatCheck)
{
    Watch w;
    w.platform.kinds = {ConnectionKind::None};
    await(w.manager.initialize());
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    ASSERT_EQ(w.activeNotices(), 1);
    w.platform.report({ConnectionKind::Wifi});
    ASSERT_TRUE(waitUntil([&] { return w.platform.pending.size() == 1; }));
    // The lookup throws instead of answering. The check still ends and the count returns to zero,
    // but the earlier offline result and its notice stay.
    w.platform.failLookup(0, std::make_exception_ptr(std::runtime_error("resolver crashed")));
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_EQ(w.activeNotices(), 1); // unchanged
    EXPECT_FALSE(w.manager.isConnected());
}

TEST(ConnectivityWatch, ForcedOnlineNeverLooksUpOrShowsTheNotice)
{
    Watch w(true);
    w.platform.kinds = {ConnectionKind::None};
    await(w.manager.initialize());
    w.platform.report({ConnectionKind::Wifi});
    w.platform.report({ConnectionKind::None});
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_TRUE(w.manager.isConnected());
    EXPECT_EQ(w.notices(), 0);
    EXPECT_TRUE(w.platform.lookedUp.isEmpty());
}

TEST(ConnectivityWatch, AManagerDeletedWhileALookupIsPendingIsNeverTouched)
{
    FakeConnectivity platform;
    RecordingToastService toasts;
    NotificationManager notifications{&toasts};
    // Made on the heap rather than through Watch, so it can be deleted while the objects it points
    // to live on to take the late answer.
    auto *manager = new ConnectionManager(&platform, &notifications, {QStringLiteral("probe.example"), false});
    await(manager->initialize());
    ASSERT_TRUE(waitUntil([&] { return platform.pending.size() == 1; }));
    delete manager;
    platform.answerLookup(0, false);
    // Gives a late continuation time to run; a check made straight after the answer could pass too
    // early.
    pelko::test::spin(20);
    EXPECT_EQ(toasts.countOf(NotificationManager::noInternetContent), 0) << "a check without its manager shows nothing";
}
