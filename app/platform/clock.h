/*
 * Supplies the time through an interface, so that a clock set by hand can replace the system's.
 */
#pragma once

#include <QDateTime>

namespace pelko::platform {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &when) { m_now = when; }
    // Relative to the current value: from the default start, 1500 and then -500 leave nowMs() at
    // 1000.
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace pelko::platform
