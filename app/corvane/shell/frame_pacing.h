#pragma once

#include "corvane/timer/corvane_clock.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QQuickWindow;

// Frames at the pace of the screen under the software scene graph. Its render loop has no
// vertical sync: an animation asks for the next frame as soon as one is out, and the platform
// answers within 5 ms, so one spinner drew about 172 frames a second, nearly three for each one a
// 60 Hz screen shows. The pacer lets a window draw at most once per refresh of its screen and
// holds an earlier request until then. Frame timing the user sets (QSG_RENDER_LOOP,
// QT_QPA_UPDATE_IDLE_TIME) wins.
namespace corvane {

// Whether to pace: only the software scene graph (chosen here or named by the user), and only where
// the environment names no render loop or update interval (`variable` reads one).
bool shouldPaceFrames(bool softwareChosen, const std::function<QByteArray(const char *)> &variable);

// Milliseconds between frames on a screen refreshing `hz` times a second; 60 Hz when the screen
// tells no sensible rate.
int frameIntervalMs(qreal hz);

// Holds every Qt Quick window's frames to its screen's pace, on CorvaneClock (tests move it).
// Installed on the application, before the first window shows.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    explicit FramePacer(QObject *parent = nullptr);
    static void install();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pace
    {
        qint64 lastFrame = 0;
        bool drawn = false;
        CorvaneClock::TimerId held = 0;
    };
    void release(QPointer<QQuickWindow> window);

    QHash<const QQuickWindow *, Pace> m_windows;
    bool m_releasing = false;
};

} // namespace corvane
