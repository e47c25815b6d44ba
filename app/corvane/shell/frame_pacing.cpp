#include "corvane/shell/frame_pacing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>

namespace corvane {

bool shouldPaceFrames(bool softwareChosen, const std::function<QByteArray(const char *)> &variable)
{
    // QMLSCENE_DEVICE is the older name of QT_QUICK_BACKEND; "softwarecontext" the older "software".
    const auto names = [&](const char *name) {
        const QByteArray value = variable(name).trimmed();
        return value == "software" || value == "softwarecontext";
    };
    const bool software = softwareChosen || names("QT_QUICK_BACKEND") || names("QMLSCENE_DEVICE");
    return software && variable("QSG_RENDER_LOOP").isEmpty() && variable("QT_QPA_UPDATE_IDLE_TIME").isEmpty();
}

int frameIntervalMs(qreal hz)
{
    // Below 24 Hz or above 500 Hz a screen's answer is taken for a wrong one (Xvfb and some
    // drivers answer 0).
    if (!std::isfinite(hz) || hz < 24 || hz > 500)
        hz = 60;
    return int(1000 / hz);
}

FramePacer::FramePacer(QObject *parent) : QObject(parent) {}

void FramePacer::install()
{
    static FramePacer *pacer = nullptr;
    if (pacer)
        return;
    pacer = new FramePacer(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(pacer);
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest || m_releasing)
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return false;
    auto it = m_windows.find(window);
    if (it == m_windows.end()) {
        it = m_windows.insert(window, Pace{});
        connect(window, &QObject::destroyed, this, [this, window] {
            CorvaneClock::instance()->cancel(m_windows.value(window).held);
            m_windows.remove(window);
        });
    }
    Pace &pace = *it;
    if (pace.held)
        return true; // one frame is already due at the next refresh
    CorvaneClock *clock = CorvaneClock::instance();
    const qint64 now = clock->nowMs();
    const int interval = frameIntervalMs(window->screen() ? window->screen()->refreshRate() : 0);
    if (!pace.drawn || now - pace.lastFrame >= interval) {
        pace.drawn = true;
        pace.lastFrame = now;
        return false;
    }
    pace.held = clock->singleShot(int(pace.lastFrame + interval - now), window,
                                  [this, w = QPointer<QQuickWindow>(window)] { release(w); });
    return true;
}

void FramePacer::release(QPointer<QQuickWindow> window)
{
    if (!window)
        return;
    Pace &pace = m_windows[window];
    pace.held = 0;
    pace.lastFrame = CorvaneClock::instance()->nowMs();
    QEvent request(QEvent::UpdateRequest);
    m_releasing = true;
    QCoreApplication::sendEvent(window, &request);
    m_releasing = false;
}

} // namespace corvane
