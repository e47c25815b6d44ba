#pragma once
// Frame timing of the screen benchmarks, through the UI harness: the next frame a window shows,
// and a route's push to its first frame.

#include "corvane/nav/router.h"
#include "ui_harness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace benchui {

// Waits for the next frame the window shows; answers the seconds since `timer` started.
inline double untilNextFrame(QQuickWindow *window, QElapsedTimer &timer)
{
    QEventLoop loop;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(c);
    return timer.nsecsElapsed() / 1e9;
}

// From the push of `route` over the Load page to the page's first frame, once per iteration; the
// state must be prepared before.
inline void pushToFirstFrame(benchmark::State &state, const QString &route, int width, int height)
{
    UiHarness ui;
    if (!ui.mountRoute(QStringLiteral("Load"), width, height)) {
        state.SkipWithError("the application did not load");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CVRouter::instance()->pushNamed(route);
        state.SetIterationTime(untilNextFrame(ui.window(), timer));
        state.PauseTiming();
        CVRouter::instance()->pop();
        ui.advance(400); // the leaving page goes
        state.ResumeTiming();
    }
}

} // namespace benchui
