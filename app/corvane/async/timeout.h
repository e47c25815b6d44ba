#pragma once

#include "async_result.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <type_traits>

namespace corvane::async {

class TimeoutError : public std::runtime_error
{
public:
    TimeoutError() : std::runtime_error("The operation timed out") {}
};

namespace detail {
struct Done
{
};

template<typename T>
using Slot = std::conditional_t<std::is_void_v<T>, Done, T>;

template<typename T>
QCoro::Task<> forward(QCoro::Task<T> task, AsyncResult<Slot<T>> result)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result.setValue(Done{});
        } else {
            result.setValue(co_await task);
        }
    } catch (...) {
        result.setError(std::current_exception());
    }
}
} // namespace detail

// Gives the task's result, or throws TimeoutError once `limit` has passed. The task itself is not
// cancelled (QCoro has no cancellation); it runs on and its late result is dropped.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    AsyncResult<detail::Slot<T>> result;
    detail::forward<T>(std::move(task), result);
    // Owned by this frame, so an early result stops it instead of leaving it pending.
    QTimer timer;
    if (!result.isDone()) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [result]() mutable {
            result.setError(std::make_exception_ptr(TimeoutError()));
        });
        timer.start(limit);
    }
    if constexpr (std::is_void_v<T>) {
        co_await result;
    } else {
        co_return co_await result;
    }
}

} // namespace corvane::async
