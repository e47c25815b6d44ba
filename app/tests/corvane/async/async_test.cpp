/*
 * Exercises coroutine helpers on one thread's event loop: a mutex, a semaphore, joining tasks, a
 * time limit and running a task unattended. The tasks note their progress in lists, counters and
 * flags of the test, and sleeps of different length make a wrong order visible there. A task
 * starts when it is called and runs to its first suspension; await then turns the event loop until
 * the result is there. Since tasks write into the test's own variables, a test has to wait for
 * them before it returns.
 */
#include "../../test_support.h"

#include "corvane/async/async_semaphore.h"
#include "corvane/async/detached.h"
#include "corvane/async/timeout.h"
#include "corvane/async/when_all.h"

#include <QCoro/QCoroTimer>

using namespace corvane::async;
using namespace std::chrono_literals;
using pelko::test::await;

namespace {

// The guard lives until the coroutine ends, so both trace entries are made under the lock. The
// mutex and the trace are references and must outlive the task, while the name is a copy kept in
// the frame. With no work there is no suspension between "in" and "out".
QCoro::Task<> holdLock(AsyncMutex &mutex, QStringList &trace, QString name, std::chrono::milliseconds work)
{
    auto guard = co_await mutex.lock();
    trace.append(name + QStringLiteral(" in"));
    if (work.count() > 0)
        co_await QCoro::sleepFor(work);
    trace.append(name + QStringLiteral(" out"));
}

QCoro::Task<int> valueAfter(int value, std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("boom");
}

} // namespace

TEST(AsyncMutex, WaitersEnterOneAtATimeInArrivalOrder)
{
    AsyncMutex mutex;
    QStringList trace;
    // The first holder works longest; the later ones would finish first if they ran unlocked.
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(holdLock(mutex, trace, "a", 40ms));
    tasks.push_back(holdLock(mutex, trace, "b", 10ms));
    tasks.push_back(holdLock(mutex, trace, "c", 0ms));
    tasks.push_back(holdLock(mutex, trace, "d", 5ms));
    // The event loop has not turned yet: "a" took the lock as it was created and sleeps, and the
    // other three are queued behind it.
    EXPECT_EQ(mutex.waiting(), 3);
    await(whenAll(std::move(tasks)));
    EXPECT_EQ(trace, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out", "d in", "d out"}));
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, ReleaseHandsOverSoALateComerCannotBarge)
{
    AsyncMutex mutex;
    QStringList trace;
    auto first = holdLock(mutex, trace, "first", 20ms);
    auto queued = holdLock(mutex, trace, "queued", 0ms);
    // Arrives right after the first releases, before the queued waiter has been resumed.
    await(std::move(first));
    auto late = holdLock(mutex, trace, "late", 0ms);
    await(std::move(queued));
    await(std::move(late));
    // The expected trace is first in, first out, queued in, queued out, late in, which puts the
    // two entries at 2 and 4. Swapped places would mean that the late task overtook the waiter.
    EXPECT_EQ(trace.indexOf("queued in"), 2);
    EXPECT_EQ(trace.indexOf("late in"), 4);
}

TEST(AsyncSemaphore, NeverMoreHoldersThanPermits)
{
    AsyncSemaphore sem(2);
    int inside = 0;
    int peak = 0;
    auto worker = [&](std::chrono::milliseconds work) -> QCoro::Task<> {
        auto permit = co_await sem.acquire();
        // Nothing suspends between acquiring the permit and this line, so inside counts exactly
        // the workers holding one.
        peak = std::max(peak, ++inside);
        co_await QCoro::sleepFor(work);
        --inside;
    };
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 6; ++i)
        tasks.push_back(worker(std::chrono::milliseconds(5 + 3 * i)));
    await(whenAll(std::move(tasks)));
    // Equality checks both sides: a peak of 3 would break the limit, and a peak of 1 would mean
    // that the second permit was never used.
    EXPECT_EQ(peak, 2);
    EXPECT_EQ(sem.available(), 2);
}

TEST(WhenAll, CollectsResultsInTaskOrderAndRunsTogether)
{
    QList<int> finished;
    auto job = [&](int value, std::chrono::milliseconds delay) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(delay);
        finished.append(value);
        co_return value;
    };
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(job(1, 60ms));
    tasks.push_back(job(2, 10ms));
    tasks.push_back(job(3, 30ms));
    const auto results = await(whenAll(std::move(tasks)));
    // The jobs end after 10, 30 and 60 ms, in the order 2, 3, 1, but the results follow the places
    // in the task list.
    EXPECT_EQ(results, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(finished, (QList<int>{2, 3, 1})); // they ran side by side, not one after another
}

TEST(WhenAll, WaitsForEveryTaskThenRethrowsTheFirstFailure)
{
    bool slowFinished = false;
    auto slow = [&]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(40ms);
        slowFinished = true;
        co_return 7;
    };
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(failAfter(5ms));
    tasks.push_back(slow());
    EXPECT_THROW(await(whenAll(std::move(tasks))), std::runtime_error);
    // The failure comes after 5 ms and the slow task ends after 40. The flag is true only if
    // whenAll held the exception back until then, which also keeps the slow task from writing to a
    // variable that is gone.
    EXPECT_TRUE(slowFinished);
}

TEST(Timeout, ResultBeforeTheLimitAndTimeoutAfterIt)
{
    EXPECT_EQ(await(withTimeout(valueAfter(5, 5ms), 500ms)), 5);
    bool lateFinished = false;
    auto late = [&]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(300ms);
        lateFinished = true;
        co_return 5;
    };
    EXPECT_THROW(await(withTimeout(late(), 20ms)), TimeoutError);
    // The task is not cancelled: it runs on, and the test waits for it rather than leaving it
    // suspended at exit.
    EXPECT_TRUE(pelko::test::waitUntil([&] { return lateFinished; }));
    // An error of the task itself passes through unchanged.
    try {
        await(withTimeout(failAfter(1ms), 500ms));
        FAIL() << "expected the task's error";
    } catch (const TimeoutError &) {
        FAIL() << "not a timeout";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "boom");
    }
}

TEST(Detached, ErrorsReachTheSinkAndSuccessDoesNot)
{
    int errors = 0;
    QString message;
    runDetached(failAfter(1ms), [&](std::exception_ptr e) {
        ++errors;
        message = describeError(e);
    });
    bool ran = false;
    auto ok = [&]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        ran = true;
    };
    runDetached(ok(), [&](std::exception_ptr) { ++errors; });
    // Waits for both tasks, since they finish independently and in no promised order.
    ASSERT_TRUE(pelko::test::waitUntil([&] { return errors == 1 && ran; }));
    // ran is set just before its task ends, so a wrongly reported error could still follow. The
    // extra 10 ms give it time to show up in the count.
    pelko::test::spin(10);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(message, "boom");
}
