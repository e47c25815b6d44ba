#pragma once
// Frame timing of the screen benchmarks, through the UI harness: a page mounted and loaded, the
// next frame a window shows, and a route's push to its first frame.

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

// Mounts `route`, waits for its page and lets its first loads finish; otherwise skips the benchmark
// with `failure` and answers false.
inline bool mountPage(benchmark::State &state, UiHarness &ui, const QString &route, int width, int height,
                      const char *pageName, const char *failure)
{
    if (!ui.mountRoute(route, width, height) || !ui.waitFor(QString::fromLatin1(pageName))) {
        state.SkipWithError(failure);
        return false;
    }
    ui.processEvents(300);
    return true;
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
