#pragma once
// What the refresh operations (balances, prices, history) share: the screen's callback type, the
// numbering of overlapping refreshes and the failures already shown.

#include "backend/schema/enums/enums.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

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

// A failure that lasts is shown once, when it begins, not at every refresh or page visit: each
// failure is keyed on its owner ("prices", "balance:Bitcoin", ...) until what failed succeeds.
class FailureEpisodes
{
public:
    // Marks the failure as shown; answers whether it begins now (it was not already shown).
    static bool begin(QObject *owner, const QString &key);
    // What failed has succeeded: its next failure begins a new episode.
    static void end(QObject *owner, const QString &key);
};

// What the reads of each account gave since the start, kept on their owner and keyed on the
// account's chain and address: a screen that shows stored figures can tell a figure never read
// from a last known one, and an empty history from one that could not be read.
class AccountReads
{
public:
    enum class Kind { Balance, History };
    static void record(QObject *owner, Kind kind, Chains chain, const QString &address, bool read);
    // Whether a read of that kind ever succeeded.
    static bool everRead(const QObject *owner, Kind kind, Chains chain, const QString &address);
    // Whether the latest read of that kind failed.
    static bool lastFailed(const QObject *owner, Kind kind, Chains chain, const QString &address);
};

// Runs the callback when there is one.
QCoro::Task<> runCallback(AsyncCallback callback);

} // namespace pelko::services
