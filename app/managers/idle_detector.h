#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pelko {

// The inactivity timer behind the idle lock. Every pointer press, move and release restarts it;
// when it expires the idle action runs and the timer starts again. A duration of zero means no
// timer at all: nothing (start-up, pointer activity, an expiry) starts one.
class IdleDetector : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit IdleDetector(QObject *parent = nullptr);

    // Sets the duration and the action run on expiry, then starts the timer.
    void initialize(std::chrono::milliseconds duration, Action idleAction);
    // Cancels the running timer and starts a new one unless the duration is zero.
    Q_INVOKABLE void startIdleTimer();
    void updateIdleDuration(std::chrono::milliseconds duration);

    std::chrono::milliseconds duration() const { return m_duration; }
    bool isTimerRunning() const { return m_timer.isActive(); }
    int remainingMs() const { return m_timer.remainingTime(); }

signals:
    void idle();

private:
    void onIdle();

    std::chrono::milliseconds m_duration{0};
    QTimer m_timer;
    Action m_action;
};

} // namespace pelko
