#include "screenshot_still.h"

#include "running_animations.h"

#include "corvane/custom_functions/search_sort.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace still {

namespace {
bool g_on = false;
} // namespace

void enableIfAsked()
{
    g_on = qEnvironmentVariableIsSet("PELKO_SCREENSHOT_STILL");
    if (!g_on)
        return;
    CorvaneClock::useManualTime(true);
    seedRandomColors(1);
}

bool on()
{
    return g_on;
}

void pump(int ms)
{
    if (g_on)
        CorvaneClock::instance()->advance(ms);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int stopLottieAnimations(QQuickWindow *window)
{
    static QList<QPointer<QObject>> stopped;
    // A file still being read (on the animation's own thread) takes no gotoAndStop, and plays from
    // its first frame once read: each animation is stopped once it is ready. Bounded by a count of
    // polls; its status: 1 loading, 2 ready, 3 failed.
    const auto lotties = [window] {
        QList<QObject *> out;
        unseen::forEachObject(window, [&](QObject *o) {
            if (qstrcmp(o->metaObject()->className(), "LottieAnimation") == 0)
                out << o;
        });
        return out;
    };
    const auto loading = [&] {
        for (QObject *o : lotties())
            if (o->property("status").toInt() < 2)
                return true;
        return false;
    };
    for (int poll = 0; poll < 1500 && loading(); ++poll)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    int added = 0;
    for (QObject *o : lotties()) {
        QMetaObject::invokeMethod(o, "gotoAndStop", Q_ARG(int, o->property("endFrame").toInt()));
        if (!stopped.contains(o)) {
            stopped << o;
            ++added;
        }
    }
    return added;
}

bool settleAnimations(QQuickWindow *window)
{
    const auto ending = [window] {
        int running = 0;
        unseen::forEachObject(window, [&](QObject *o) {
            if (!unseen::isRunning(o))
                return;
            // A Lottie animation is put on its last frame before this; a QML one that loops
            // for good never ends.
            const QVariant loops = o->property("loops");
            if (o->inherits("QQuickAbstractAnimation") && !(loops.isValid() && loops.toInt() < 0))
                ++running;
        });
        return running;
    };
    for (int poll = 0; poll < 1500; ++poll) {
        if (ending() == 0)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return ending() == 0;
}

bool settlePicture(QQuickWindow *window)
{
    QImage last = window->grabWindow();
    int same = 0;
    for (int picture = 0; picture < 20; ++picture) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage now = window->grabWindow();
        same = now == last ? same + 1 : 0;
        if (same == 3)
            return true;
        last = std::move(now);
    }
    return false;
}

bool writeLater(QQuickWindow *window, const QString &out, int laterMs)
{
    QTest::qWait(laterMs);
    return window->grabWindow().save(QString(out).replace(QRegularExpression(QStringLiteral("\\.png$")), QStringLiteral("-later.png")));
}

} // namespace still
