#pragma once

#include "corvane/timer/corvane_clock.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace pelko {

// The inactivity timer behind the idle lock. Every pointer press, move and release restarts it;
// when it expires the idle action runs and the timer starts again. A duration of zero means no
// timer at all: nothing (start-up, pointer activity, an expiry) starts one. It runs on CorvaneClock,
// so tests move it with the manual clock.
class IdleDetector : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit IdleDetector(QObject *parent = nullptr);
    ~IdleDetector() override;

    // Sets the duration and the action run on expiry, then starts the timer.
    void initialize(std::chrono::milliseconds duration, Action idleAction);
    // Cancels the running timer and starts a new one unless the duration is zero.
    Q_INVOKABLE void startIdleTimer();
    void updateIdleDuration(std::chrono::milliseconds duration);
    // While held (a window of the desktop is in front whose input never reaches the application,
    // such as its file chooser) no expiry comes; the last release starts a full delay again, as
    // the user was busy in that window all along. Holds nest.
    void hold();
    void release();

    std::chrono::milliseconds duration() const { return m_duration; }
    bool isTimerRunning() const;
    // Milliseconds until the expiry; -1 when no timer runs.
    qint64 remainingMs() const;

signals:
    void idle();

private:
    void onIdle();

    void stopTimer();

    std::chrono::milliseconds m_duration{0};
    CorvaneClock::TimerId m_timer = 0;
    qint64 m_dueMs = 0;
    Action m_action;
    int m_holds = 0;
};

} // namespace pelko
