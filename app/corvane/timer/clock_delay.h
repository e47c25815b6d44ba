#pragma once

#include "corvane/async/async_result.h"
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

} // namespace corvane
