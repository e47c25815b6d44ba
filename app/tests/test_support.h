#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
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

inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
