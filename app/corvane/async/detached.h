#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace corvane::async {

using ErrorSink = std::function<void(std::exception_ptr)>;

// The text of an error for a log line: the exception's message only. Secrets never go into
// exception texts, so the message is safe to print.
QString describeError(std::exception_ptr error);

// An error sink that writes "<prefix><message>" as a warning.
ErrorSink logErrorSink(QString prefix);

namespace detail {
template<typename T>
QCoro::Task<> runGuarded(QCoro::Task<T> task, ErrorSink sink)
{
    try {
        co_await task;
    } catch (...) {
        if (sink)
            sink(std::current_exception());
    }
}
} // namespace detail

// Lets a task run on without anyone awaiting it. A failure goes to `sink` instead of vanishing
// inside the abandoned task.
template<typename T>
void runDetached(QCoro::Task<T> task, ErrorSink sink)
{
    detail::runGuarded<T>(std::move(task), std::move(sink));
}

} // namespace corvane::async
