#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace corvane::async::detail {

// Waiters are resumed from the event loop, never from inside the releasing call: a release often
// runs in a guard's destructor in the middle of another coroutine, and resuming there would nest
// unrelated coroutines on one stack.
inline void postResume(std::coroutine_handle<> handle)
{
    if (auto *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        handle.resume();
    }
}

} // namespace corvane::async::detail
