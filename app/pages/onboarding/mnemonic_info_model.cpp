/*
 * Runs a one-time count-down, turning the timer's millisecond reports into the whole seconds,
 * caption and done flag that QML reads.
 */
#include "pages/onboarding/mnemonic_info_model.h"

MnemonicInfoModel::MnemonicInfoModel(QObject *parent) : CorvaneModel(parent), m_timer(new CorvaneTimerController(this))
{
}

QString MnemonicInfoModel::buttonCaption() const
{
    return m_countdownDone ? QStringLiteral("Continue") : QStringLiteral("Wait %1s to continue").arg(m_secondsLeft);
}

void MnemonicInfoModel::startCountdown()
{
    if (m_started)
        return;
    m_started = true;
    if (m_secondsLeft <= 0) {
        m_countdownDone = true;
        refresh();
        return;
    }
    CorvaneTimerController::Handlers handlers;
    handlers.onChanged = [this](qint64 ms, const QString &, bool) {
        // Whole seconds left, rounded up: 10 until the first second has passed.
        const int seconds = int((ms + 999) / 1000);
        // Reports within one second are dropped: 8999 ms and 8001 ms both give 9, and 8000 ms
        // gives 8. Reports after the end cannot bring the seconds back.
        if (seconds == m_secondsLeft || m_countdownDone)
            return;
        m_secondsLeft = seconds;
        safeSetState();
        onUpdate();
    };
    handlers.onEnded = [this] {
        m_secondsLeft = 0;
        m_countdownDone = true;
        safeSetState();
        onUpdate();
    };
    // Handlers go in before the timer starts, so that no report is missed.
    m_timer->setHandlers(std::move(handlers));
    m_timer->attachView(qint64(m_secondsLeft) * 1000);
    m_timer->onStartTimer();
}

void MnemonicInfoModel::dispose()
{
    m_timer->dispose();
}
