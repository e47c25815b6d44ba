#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

// The timers of the UI framework (splash, toasts, page fades, debounces) run on this clock, so
// tests can replace it with a manual one and move time forward deterministically. The idle lock of
// the state library runs on it too; QML reaches it as the singleton `CorvaneClock`
// (corvane_clock_qml.h).
class CorvaneClock : public QObject
{
    Q_OBJECT

public:
    using TimerId = quint64;

    static CorvaneClock *instance();

    // Switches between real time and manual time (tests). Timers pending on the old clock keep
    // running on it.
    static void useManualTime(bool manual);
    bool isManual() const { return m_manual; }

    // Milliseconds on a monotonic clock with an arbitrary origin (manual time starts at 0): for
    // measuring spans, never a date.
    qint64 nowMs() const;
    // Runs `fn` once after `ms` unless cancelled or `context` is gone.
    TimerId singleShot(int ms, QObject *context, std::function<void()> fn);
    void cancel(TimerId id);
    bool isPending(TimerId id) const;

    // Manual time: fires every timer due within `ms`, in time order.
    Q_INVOKABLE void advance(int ms);
    Q_INVOKABLE int pendingCount() const { return int(m_manualTimers.size()); }

    // For QML: calls `callback` after `ms`; returns an id for cancelTimer.
    Q_INVOKABLE double after(int ms, const QJSValue &callback);
    Q_INVOKABLE void cancelTimer(double id) { cancel(TimerId(id)); }

private:
    explicit CorvaneClock(QObject *parent = nullptr) : QObject(parent) {}
    struct Pending
    {
        qint64 due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    bool m_manual = false;
    qint64 m_manualNow = 0;
    TimerId m_next = 1;
    std::map<TimerId, Pending> m_manualTimers;
    std::map<TimerId, QPointer<QObject>> m_realTimers;
};
