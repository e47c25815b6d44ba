#pragma once
// The count-down: a stopwatch over CorvaneClock, the controller a screen model owns, and the
// view state that turns raw times into the shown text and the screen's callbacks.

#include "corvane/timer/corvane_clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Seconds within the minute, two digits: 30000 -> "30", 9500 -> "09", 60000 -> "00".
QString corvaneTimerSecondsText(qint64 ms);

// A count-down stopwatch ticking every millisecond of CorvaneClock. The remaining time is the
// preset minus the running time since the last reset (earlier runs included), never below 0.
class CorvaneStopwatch : public QObject
{
    Q_OBJECT

public:
    explicit CorvaneStopwatch(QObject *parent = nullptr) : QObject(parent) {}
    ~CorvaneStopwatch() override;

    qint64 presetTime() const { return m_preset; }
    // Sets the preset and emits the remaining time.
    void setPresetTime(qint64 ms);
    // The last value emitted (0 before any).
    qint64 rawTime() const { return m_raw; }
    bool isRunning() const { return m_running; }
    bool isDisposed() const { return m_disposed; }

    void start();
    void stop();
    // Stops without an ended event, clears the running time and emits the preset.
    void reset();
    // Ends the streams: nothing is emitted afterwards.
    void dispose();

signals:
    void rawTimeChanged(qint64 ms);
    void ended();

private:
    qint64 runningMs() const;
    void tick();
    void emitRaw(qint64 ms);
    qint64 m_preset = 0;
    qint64 m_raw = 0;
    qint64 m_accumulated = 0;
    qint64 m_startedAt = 0;
    bool m_running = false;
    bool m_disposed = false;
    CorvaneClock::TimerId m_tick = 0;
};

class CorvaneTimerController;

// What a shown timer keeps: the display text and the raw time of the last should-update signal.
// It belongs to the controller, so the screen's callbacks keep arriving after the view is gone,
// until the controller is disposed.
class CorvaneTimerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by CorvaneTimerController.attachView")
    Q_PROPERTY(QString displayTime READ displayTime NOTIFY displayTimeChanged)

public:
    explicit CorvaneTimerState(CorvaneTimerController *controller);
    QString displayTime() const { return m_displayTime; }
    qint64 lastUpdateMs() const { return m_lastUpdateMs; }
    // The controller's current raw time.
    qint64 timerValue() const;
    void initTimer(bool shouldUpdate);
    void onRawTime(qint64 ms);

signals:
    void displayTimeChanged();

private:
    bool shouldUpdate();
    void setDisplay(const QString &text);
    CorvaneTimerController *m_controller;
    QString m_displayTime;
    qint64 m_lastUpdateMs = 0;
};

class CorvaneTimerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen model")
    Q_PROPERTY(qint64 timerValue READ timerValue NOTIFY timerChanged)
    Q_PROPERTY(bool running READ running NOTIFY notified)

public:
    struct Handlers
    {
        // Text shown for a raw time; the seconds within the minute when unset.
        std::function<QString(qint64)> getDisplayTime;
        // Every change: raw time, display text and whether a second has passed since the last
        // flagged change.
        std::function<void(qint64, const QString &, bool)> onChanged;
        std::function<void()> onEnded;
    };

    explicit CorvaneTimerController(QObject *parent = nullptr);
    ~CorvaneTimerController() override;

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    CorvaneStopwatch *stopwatch() const { return m_stopwatch; }
    qint64 timerValue() const { return m_stopwatch ? m_stopwatch->rawTime() : 0; }
    bool running() const { return m_stopwatch && m_stopwatch->isRunning(); }
    bool isDisposed() const { return m_disposed; }

    Q_INVOKABLE void onStartTimer();
    Q_INVOKABLE void onStopTimer();
    Q_INVOKABLE void onResetTimer();
    // Disposes the stopwatch, then drops every listener: no callback runs afterwards.
    void dispose();

    // The view state of a shown timer with `initialTime` as the preset. One state per controller:
    // a view shown again takes it over instead of adding a second set of callbacks.
    Q_INVOKABLE CorvaneTimerState *attachView(qint64 initialTime);
    CorvaneTimerState *viewState() const { return m_state; }

    QString displayFor(qint64 ms) const;
    void callChanged(qint64 ms, const QString &text, bool shouldUpdate);

signals:
    // The listeners: every start, stop and reset.
    void notified();
    // The same as the Handlers, for QML users.
    void timerChanged(qint64 ms, const QString &displayTime, bool shouldUpdate);
    void timerEnded();

private:
    CorvaneStopwatch *m_stopwatch;
    QPointer<CorvaneTimerState> m_state;
    Handlers m_handlers;
    bool m_disposed = false;
};
