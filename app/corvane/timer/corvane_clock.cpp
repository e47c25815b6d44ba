#include "corvane/timer/corvane_clock.h"

#include <QJSEngine>
#include <QJSValue>
#include <QTimer>
#include <QDebug>

#include <chrono>

CorvaneClock *CorvaneClock::instance()
{
    static CorvaneClock *clock = [] {
        auto *c = new CorvaneClock;
        QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
        return c;
    }();
    return clock;
}

void CorvaneClock::useManualTime(bool manual)
{
    instance()->m_manual = manual;
}

qint64 CorvaneClock::nowMs() const
{
    // Monotonic: a step of the wall clock (NTP, a user changing the time) must not jump timers.
    return m_manual ? m_manualNow : std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count();
}

CorvaneClock::TimerId CorvaneClock::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    const TimerId id = m_next++;
    if (m_manual) {
        m_manualTimers.emplace(id, Pending{m_manualNow + qMax(0, ms), context, context != nullptr, std::move(fn)});
        return id;
    }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % late: the 1 s splash ended 50 ms late, every start.
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    connect(timer, &QTimer::timeout, this, [this, id, timer, ctx, hasContext, fn = std::move(fn)] {
        m_realTimers.erase(id);
        timer->deleteLater();
        if (hasContext && !ctx)
            return;
        fn();
    });
    m_realTimers.emplace(id, timer);
    timer->start(qMax(0, ms));
    return id;
}

void CorvaneClock::cancel(TimerId id)
{
    m_manualTimers.erase(id);
    if (auto it = m_realTimers.find(id); it != m_realTimers.end()) {
        // Stopped at once: a timeout already due must not run before the deferred delete.
        if (auto *timer = qobject_cast<QTimer *>(it->second.data()))
            timer->stop();
        if (it->second)
            it->second->deleteLater();
        m_realTimers.erase(it);
    }
}

bool CorvaneClock::isPending(TimerId id) const
{
    return m_manualTimers.count(id) || m_realTimers.count(id);
}

void CorvaneClock::advance(int ms)
{
    const qint64 target = m_manualNow + qMax(0, ms);
    for (;;) {
        auto next = m_manualTimers.end();
        for (auto it = m_manualTimers.begin(); it != m_manualTimers.end(); ++it)
            if (it->second.due <= target && (next == m_manualTimers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_manualTimers.end())
            break;
        Pending p = std::move(next->second);
        m_manualTimers.erase(next);
        m_manualNow = qMax(m_manualNow, p.due);
        if (p.hasContext && !p.context)
            continue;
        p.fn();
    }
    m_manualNow = target;
}

double CorvaneClock::after(int ms, const QJSValue &callback)
{
    return double(singleShot(ms, nullptr, [callback] {
        if (callback.isCallable()) {
            QJSValue r = QJSValue(callback).call();
            if (r.isError())
                qWarning().noquote() << "timer callback:" << r.toString();
        }
    }));
}
