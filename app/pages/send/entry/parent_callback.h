#pragma once

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QString>

#include <exception>

namespace sendentry {

// Awaits a parent's callback with the arguments (nothing when none is set). A failure is logged
// after `failure` and goes no further: a button's action never lets an exception reach the event
// loop. The callback and arguments are copies, so the model that asked may go meanwhile.
template<class Callback, class... Args>
QCoro::Task<> awaitParent(Callback callback, QString failure, Args... args)
{
    if (!callback)
        co_return;
    try {
        co_await callback(args...);
    } catch (const std::exception &e) {
        qWarning().noquote() << failure << e.what();
    }
}

} // namespace sendentry
