#pragma once
// What the refresh operations (balances, history) share: the screen's callback type and the
// numbering of overlapping refreshes.

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace pelko::services {

// An asynchronous step a screen hands in to run after results were applied.
using AsyncCallback = std::function<QCoro::Task<>()>;

// Overlapping refreshes of one kind are numbered on their owner; only the latest one's answers
// apply, and only it clears the busy flag, so the flag never drops while a refresh still runs.
class RefreshSerial
{
public:
    static quint64 next(QObject *owner, const char *kind);
    static bool isLatest(const QObject *owner, const char *kind, quint64 serial);
};

// Runs the callback when there is one.
QCoro::Task<> runCallback(AsyncCallback callback);

} // namespace pelko::services
