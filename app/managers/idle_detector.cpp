#include "idle_detector.h"

#include <algorithm>
#include <limits>

namespace pelko {

IdleDetector::IdleDetector(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a restart must show as a full delay again
    connect(&m_timer, &QTimer::timeout, this, &IdleDetector::onIdle);
}

void IdleDetector::initialize(std::chrono::milliseconds duration, Action idleAction)
{
    m_duration = duration;
    m_action = std::move(idleAction);
    startIdleTimer();
}

void IdleDetector::startIdleTimer()
{
    m_timer.stop();
    // QTimer counts in int milliseconds: a longer delay would wrap and start no timer at all.
    if (m_duration.count() > 0)
        m_timer.start(std::min(m_duration, std::chrono::milliseconds(std::numeric_limits<int>::max())));
}

void IdleDetector::updateIdleDuration(std::chrono::milliseconds duration)
{
    m_duration = duration;
    if (duration.count() > 0)
        startIdleTimer();
    else
        m_timer.stop();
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
