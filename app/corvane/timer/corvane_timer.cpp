#include "corvane_timer.h"

QString corvaneTimerSecondsText(qint64 ms)
{
    const qint64 seconds = ((ms % 60000 + 60000) % 60000) / 1000;
    return QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

// --- stopwatch

CorvaneStopwatch::~CorvaneStopwatch()
{
    dispose();
}

qint64 CorvaneStopwatch::runningMs() const
{
    return m_accumulated + (m_running ? CorvaneClock::instance()->nowMs() - m_startedAt : 0);
}

void CorvaneStopwatch::emitRaw(qint64 ms)
{
    if (m_disposed)
        return;
    m_raw = ms;
    emit rawTimeChanged(ms);
}

void CorvaneStopwatch::setPresetTime(qint64 ms)
{
    if (m_disposed)
        return;
    m_preset = qMax<qint64>(0, ms);
    emitRaw(qMax<qint64>(0, m_preset - runningMs()));
}

void CorvaneStopwatch::start()
{
    if (m_running || m_disposed)
        return;
    m_running = true;
    m_startedAt = CorvaneClock::instance()->nowMs();
    m_tick = CorvaneClock::instance()->singleShot(1, this, [this] { tick(); });
}

void CorvaneStopwatch::tick()
{
    m_tick = 0;
    if (!m_running || m_disposed)
        return;
    const qint64 remaining = qMax<qint64>(0, m_preset - runningMs());
    if (remaining == 0) {
        stop();
        emitRaw(0);
        if (!m_disposed)
            emit ended();
        return;
    }
    emitRaw(remaining);
    if (m_running && !m_disposed)
        m_tick = CorvaneClock::instance()->singleShot(1, this, [this] { tick(); });
}

void CorvaneStopwatch::stop()
{
    if (m_tick)
        CorvaneClock::instance()->cancel(m_tick);
    m_tick = 0;
    if (!m_running)
        return;
    m_accumulated += CorvaneClock::instance()->nowMs() - m_startedAt;
    m_running = false;
}

void CorvaneStopwatch::reset()
{
    stop();
    m_accumulated = 0;
    emitRaw(m_preset);
}

void CorvaneStopwatch::dispose()
{
    if (m_disposed)
        return;
    stop();
    m_disposed = true;
}

// --- view state

CorvaneTimerState::CorvaneTimerState(CorvaneTimerController *controller)
    : QObject(controller), m_controller(controller)
{
}

qint64 CorvaneTimerState::timerValue() const
{
    return m_controller->timerValue();
}

void CorvaneTimerState::setDisplay(const QString &text)
{
    if (text == m_displayTime)
        return;
    m_displayTime = text;
    emit displayTimeChanged();
}

void CorvaneTimerState::initTimer(bool shouldUpdate)
{
    const qint64 now = timerValue();
    setDisplay(m_controller->displayFor(now));
    m_lastUpdateMs = now;
    m_controller->callChanged(now, m_displayTime, shouldUpdate);
}

bool CorvaneTimerState::shouldUpdate()
{
    const qint64 now = timerValue();
    if (now < m_lastUpdateMs - 1000) {
        m_lastUpdateMs = now;
        return true;
    }
    return false;
}

void CorvaneTimerState::onRawTime(qint64 ms)
{
    Q_UNUSED(ms);
    setDisplay(m_controller->displayFor(timerValue()));
    m_controller->callChanged(timerValue(), m_displayTime, shouldUpdate());
}

// --- controller

CorvaneTimerController::CorvaneTimerController(QObject *parent)
    : QObject(parent), m_stopwatch(new CorvaneStopwatch(this))
{
    connect(m_stopwatch, &CorvaneStopwatch::ended, this, [this] {
        if (m_disposed || !m_state)
            return;
        if (m_handlers.onEnded)
            m_handlers.onEnded();
        emit timerEnded();
    });
}

CorvaneTimerController::~CorvaneTimerController()
{
    dispose();
}

QString CorvaneTimerController::displayFor(qint64 ms) const
{
    return m_handlers.getDisplayTime ? m_handlers.getDisplayTime(ms) : corvaneTimerSecondsText(ms);
}

void CorvaneTimerController::callChanged(qint64 ms, const QString &text, bool shouldUpdate)
{
    if (m_disposed)
        return;
    if (m_handlers.onChanged)
        m_handlers.onChanged(ms, text, shouldUpdate);
    emit timerChanged(ms, text, shouldUpdate);
}

void CorvaneTimerController::onStartTimer()
{
    if (m_disposed)
        return;
    m_stopwatch->start();
    emit notified();
}

void CorvaneTimerController::onStopTimer()
{
    if (m_disposed)
        return;
    m_stopwatch->stop();
    emit notified();
}

void CorvaneTimerController::onResetTimer()
{
    if (m_disposed)
        return;
    m_stopwatch->reset();
    // The reset emitted the preset; the listeners hear of it once.
    emit notified();
}

void CorvaneTimerController::dispose()
{
    if (m_disposed)
        return;
    m_stopwatch->dispose();
    m_disposed = true;
    m_handlers = {};
    if (m_state)
        m_state->disconnect();
    disconnect(this, nullptr, nullptr, nullptr);
}

CorvaneTimerState *CorvaneTimerController::attachView(qint64 initialTime)
{
    if (m_disposed)
        return m_state;
    const bool fresh = !m_state;
    if (fresh)
        m_state = new CorvaneTimerState(this);
    m_stopwatch->setPresetTime(initialTime);
    m_state->initTimer(false);
    if (fresh) {
        // Subscribing delivers the current value first.
        m_state->onRawTime(timerValue());
        connect(m_stopwatch, &CorvaneStopwatch::rawTimeChanged, m_state, &CorvaneTimerState::onRawTime);
        connect(this, &CorvaneTimerController::notified, m_state, [s = m_state.data()] { s->initTimer(true); });
    }
    return m_state;
}
