#pragma once

#include "corvane/async/async_result.h"
#include "corvane/async/timeout.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroTask>

namespace corvane {

// Completes after `ms` on CorvaneClock, so that tests move it with the manual clock.
inline QCoro::Task<> delay(int ms)
{
    async::AsyncResult<bool> done;
    CorvaneClock::instance()->singleShot(ms, nullptr, [done]() mutable { done.setValue(true); });
    co_await done;
}

// As async::withTimeout, with the deadline on CorvaneClock: tests move it with the manual clock.
// The task runs on after the deadline; its late result is dropped.
template<typename T>
QCoro::Task<T> withClockTimeout(QCoro::Task<T> task, int ms)
{
    async::AsyncResult<async::detail::Slot<T>> result;
    async::detail::forward<T>(std::move(task), result);
    CorvaneClock *clock = CorvaneClock::instance();
    const CorvaneClock::TimerId deadline = result.isDone() ? 0 : clock->singleShot(ms, nullptr, [result]() mutable {
        result.setError(std::make_exception_ptr(async::TimeoutError()));
    });
    struct Disarm
    {
        CorvaneClock *clock;
        CorvaneClock::TimerId id;
        ~Disarm()
        {
            if (id)
                clock->cancel(id);
        }
    } disarm{clock, deadline};
    if constexpr (std::is_void_v<T>) {
        co_await result;
    } else {
        co_return co_await result;
    }
}

} // namespace corvane
