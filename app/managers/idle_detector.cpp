#include "idle_detector.h"

#include <algorithm>
#include <limits>

namespace pelko {

IdleDetector::IdleDetector(QObject *parent) : QObject(parent) {}

IdleDetector::~IdleDetector()
{
    stopTimer();
}

void IdleDetector::initialize(std::chrono::milliseconds duration, Action idleAction)
{
    m_duration = duration;
    m_action = std::move(idleAction);
    startIdleTimer();
}

void IdleDetector::startIdleTimer()
{
    stopTimer();
    if (m_duration.count() <= 0 || m_holds > 0)
        return;
    // The clock counts in int milliseconds: a longer delay would wrap and start no timer at all.
    const int ms = int(std::min<qint64>(m_duration.count(), std::numeric_limits<int>::max()));
    CorvaneClock *clock = CorvaneClock::instance();
    m_dueMs = clock->nowMs() + ms;
    m_timer = clock->singleShot(ms, this, [this] {
        m_timer = 0;
        onIdle();
    });
}

void IdleDetector::stopTimer()
{
    if (m_timer)
        CorvaneClock::instance()->cancel(m_timer);
    m_timer = 0;
}

bool IdleDetector::isTimerRunning() const
{
    return m_timer && CorvaneClock::instance()->isPending(m_timer);
}

qint64 IdleDetector::remainingMs() const
{
    return isTimerRunning() ? std::max<qint64>(0, m_dueMs - CorvaneClock::instance()->nowMs()) : -1;
}

void IdleDetector::updateIdleDuration(std::chrono::milliseconds duration)
{
    m_duration = duration;
    if (duration.count() > 0)
        startIdleTimer();
    else
        stopTimer();
}

void IdleDetector::hold()
{
    if (m_holds++ == 0)
        stopTimer();
}

void IdleDetector::release()
{
    if (m_holds > 0 && --m_holds == 0)
        startIdleTimer();
}

void IdleDetector::onIdle()
{
    if (!m_action)
        return;
    m_action();
    emit idle();
    startIdleTimer();
}

} // namespace pelko
