#pragma once
// Runs a flow's task to its end as the application would: detached, with the event loop turning
// (dialogs it opens, timers it waits on), and hands back its result.

#include "corvane/async/detached.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <optional>
#include <utility>

template <class T>
T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> out;
    corvane::async::runDetached([](QCoro::Task<T> t, std::optional<T> *o) -> QCoro::Task<> {
        *o = co_await std::move(t);
    }(std::move(task), &out), corvane::async::logErrorSink({}));
    while (!out)
        QTest::qWait(1);
    return *out;
}

inline void runToEnd(QCoro::Task<> task)
{
    runToEnd([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}
