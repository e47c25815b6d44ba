#include "corvane/timer/corvane_clock.h"
#include "corvane/timer/corvane_timer.h"
#include "corvane/timer/debouncer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {
struct Call
{
    qint64 ms;
    QString text;
    bool shouldUpdate;
};

// A controller with recording handlers on the manual clock, shown once with `initial`.
struct TimerFixture : ::testing::Test
{
    void SetUp() override
    {
        CorvaneClock::useManualTime(true);
        // Timers an earlier test left on the process-wide clock (a toast's dismissal after a
        // refresh that ended late) fire now: the counts below are this test's own.
        CorvaneClock::instance()->advance(3600 * 1000);
        controller = new CorvaneTimerController;
        controller->setHandlers({{}, [this](qint64 ms, const QString &t, bool u) { calls.push_back({ms, t, u}); },
                                 [this] { ++ended; }});
        QObject::connect(controller, &CorvaneTimerController::notified, [this] { ++notified; });
        state = controller->attachView(30000);
        calls.clear();
    }
    void TearDown() override
    {
        delete controller;
        CorvaneClock::useManualTime(false);
    }
    int flagged() const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c.shouldUpdate;
        return n;
    }
    CorvaneTimerController *controller = nullptr;
    CorvaneTimerState *state = nullptr;
    std::vector<Call> calls;
    int ended = 0;
    int notified = 0;
};
} // namespace

TEST(CorvaneTimerText, SecondsWithinTheMinute)
{
    const struct { qint64 ms; const char *text; } cases[] = {
        {30000, "30"}, {9500, "09"}, {0, "00"}, {60000, "00"}, {61999, "01"}, {25000, "25"}, {999, "00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(corvaneTimerSecondsText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST_F(TimerFixture, ShownTimerDisplaysThePreset)
{
    EXPECT_EQ(state->displayTime(), QStringLiteral("30"));
    EXPECT_EQ(controller->timerValue(), 30000);
    EXPECT_FALSE(controller->running());
}

TEST_F(TimerFixture, DoubleStartRunsOneTickerButNotifiesTwice)
{
    controller->onStartTimer();
    controller->onStartTimer();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(CorvaneClock::instance()->pendingCount(), 1);
    CorvaneClock::instance()->advance(1000);
    EXPECT_EQ(controller->timerValue(), 29000); // one ticker: time counted once
}

TEST_F(TimerFixture, StopAndResumeContinueFromTheRemainingTime)
{
    controller->onStartTimer();
    CorvaneClock::instance()->advance(17600);
    controller->onStopTimer();
    EXPECT_EQ(controller->timerValue(), 12400);
    CorvaneClock::instance()->advance(5000);
    EXPECT_EQ(controller->timerValue(), 12400);
    EXPECT_EQ(CorvaneClock::instance()->pendingCount(), 0);
    controller->onStartTimer();
    CorvaneClock::instance()->advance(400);
    EXPECT_EQ(controller->timerValue(), 12000);
    EXPECT_EQ(state->displayTime(), QStringLiteral("12"));
}

TEST_F(TimerFixture, FullRunFlagsAboutOncePerSecondAndEndsOnce)
{
    controller->onStartTimer();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.front().shouldUpdate); // the start's notification
    EXPECT_EQ(calls.front().ms, 30000);
    CorvaneClock::instance()->advance(31000);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(controller->timerValue(), 0);
    EXPECT_EQ(state->displayTime(), QStringLiteral("00"));
    EXPECT_FALSE(controller->running());
    // Flagged at the start, then whenever the time fell more than a second below the last flag.
    qint64 last = 30000;
    int expected = 1;
    for (size_t i = 1; i < calls.size(); ++i) {
        const bool due = calls[i].ms < last - 1000;
        EXPECT_EQ(calls[i].shouldUpdate, due) << calls[i].ms;
        if (due) {
            last = calls[i].ms;
            ++expected;
        }
    }
    EXPECT_EQ(flagged(), expected);
    EXPECT_GE(expected, 28);
    EXPECT_LE(expected, 31);
}

TEST_F(TimerFixture, ResetAfterTheEndShowsTheInitialTimeAndNotifiesOnce)
{
    controller->onStartTimer();
    CorvaneClock::instance()->advance(30000);
    ASSERT_EQ(ended, 1);
    notified = 0;
    controller->onResetTimer();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(state->displayTime(), QStringLiteral("30"));
    EXPECT_EQ(controller->timerValue(), 30000);
    EXPECT_EQ(ended, 1); // no ended event from a reset
    controller->onStartTimer();
    CorvaneClock::instance()->advance(1500);
    EXPECT_EQ(controller->timerValue(), 28500);
}

TEST_F(TimerFixture, CallbacksOutliveTheViewUntilTheControllerIsDisposed)
{
    // A second showing of the view takes the same state over: no doubled callbacks.
    EXPECT_EQ(controller->attachView(30000), state);
    calls.clear();
    controller->onStartTimer();
    CorvaneClock::instance()->advance(10);
    const size_t perTick = calls.size();
    EXPECT_EQ(perTick, 1u + 10u); // the start's notification and one change per tick
    controller->dispose();
    calls.clear();
    CorvaneClock::instance()->advance(30000);
    controller->onStartTimer();
    controller->onResetTimer();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ended, 0);
}

// Real time is read from the monotonic clock, so a step of the wall clock (NTP, the user setting
// the time) cannot jump a running count-down; the manual clock is untouched by this.
TEST(CorvaneClock, RealTimeIsTheMonotonicClock)
{
    using namespace std::chrono;
    CorvaneClock::useManualTime(false);
    const auto steadyMs = [] { return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count(); };
    const qint64 before = steadyMs();
    const qint64 now = CorvaneClock::instance()->nowMs();
    const qint64 after = steadyMs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    CorvaneClock::useManualTime(true);
    const qint64 manual = CorvaneClock::instance()->nowMs();
    CorvaneClock::instance()->advance(1500);
    EXPECT_EQ(CorvaneClock::instance()->nowMs(), manual + 1500);
    CorvaneClock::useManualTime(false);
}

// Each field waits on its own: a second call of one field replaces its first, while another
// screen's field under the same tag keeps its wait.
TEST(Debounce, EachFieldKeepsItsOwnWait)
{
    CorvaneClock::useManualTime(true);
    const QString tag = QStringLiteral("_model.memoTFTextController");
    QObject sheet, form;
    QStringList fired;
    corvane::debounce(tag, 100, &sheet, [&] { fired << QStringLiteral("sheet 1"); });
    corvane::debounce(tag, 100, &form, [&] { fired << QStringLiteral("form"); });
    CorvaneClock::instance()->advance(50);
    corvane::debounce(tag, 100, &sheet, [&] { fired << QStringLiteral("sheet 2"); });
    EXPECT_TRUE(corvane::debouncePending(tag, &form));
    CorvaneClock::instance()->advance(60);
    EXPECT_EQ(fired, QStringList{QStringLiteral("form")});
    EXPECT_TRUE(corvane::debouncePending(tag, &sheet));
    corvane::cancelDebounce(tag, &sheet);
    CorvaneClock::instance()->advance(200);
    EXPECT_EQ(fired, QStringList{QStringLiteral("form")}) << "a cancelled wait never fires";
    EXPECT_FALSE(corvane::debouncePending(tag, &sheet));
    {
        QObject closing;
        corvane::debounce(tag, 100, &closing, [&] { fired << QStringLiteral("closed"); });
    }
    CorvaneClock::instance()->advance(200);
    EXPECT_EQ(fired.size(), 1) << "a field that closed calls nothing";
    CorvaneClock::useManualTime(false);
}
