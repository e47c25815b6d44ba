#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace pelko::test {

// Every line written through Qt's logging during the current test.
QStringList &logLines();
// Texts that must never show up in a log line; checked after every test.
void watchSecret(const QString &secret);

// One poll of a wait: runs the event loop for about kPollMs (longer on a busy machine, never
// shorter), handling whatever arrives meanwhile.
inline constexpr int kPollMs = 5;
inline void pollOnce(int ms = kPollMs)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the event loop run for ms / kPollMs polls: for work that must have time to show, never
// for an outcome (wait for that with waitUntil).
inline void spin(int ms)
{
    for (int i = 0; i < (ms + kPollMs - 1) / kPollMs; ++i)
        pollOnce();
}

// Polls until `condition` holds; false once `budgetMs / pollMs` polls found it false. The wait
// counts polls, not time: on a loaded machine each poll takes longer, so the wait does too. A
// costly condition (one that starts a process) polls less often.
inline bool waitUntil(const std::function<bool()> &condition, int budgetMs = 20000, int pollMs = kPollMs)
{
    for (int polls = (budgetMs + pollMs - 1) / pollMs; !condition(); --polls) {
        if (polls <= 0)
            return false;
        pollOnce(pollMs);
    }
    return true;
}

namespace detail {
struct Unit
{
};
template<typename T>
using Slot = std::conditional_t<std::is_void_v<T>, Unit, T>;

template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<Slot<T>> *out, std::exception_ptr *error, bool *done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->emplace();
        } else {
            out->emplace(co_await task);
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Runs the event loop until the task finishes; rethrows its error. Fails the test on a hang.
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<detail::Slot<T>> out;
    std::exception_ptr error;
    bool done = false;
    detail::drive<T>(std::move(task), &out, &error, &done);
    if (!waitUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out);
}

} // namespace pelko::test
