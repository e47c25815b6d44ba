#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <vector>

namespace corvane::async {

// QCoro tasks start eagerly, so by the time these run every task is already in flight; awaiting
// them one by one only collects the results. Every task is awaited even after one failed, so
// nothing is left running unobserved; the first failure is then rethrown.
template<typename T>
QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr firstError;
    for (auto &task : tasks) {
        try {
            // Named first: GCC 12 can destroy a temporary twice when a co_await sits inside a
            // call's arguments.
            T value = co_await task;
            results.push_back(std::move(value));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return results;
}

inline QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr firstError;
    for (auto &task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

} // namespace corvane::async
