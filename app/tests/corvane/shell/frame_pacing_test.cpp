// Frames under the software scene graph: paced to the screen while a spinner turns on screen, none
// while its window is covered or minimised.

#include "corvane/shell/frame_pacing.h"
#include "corvane/shell/window_cover.h"
#include "corvane/timer/corvane_clock.h"

#include <QHash>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace {

// The pacing is decided from the environment: the software scene graph, chosen or named, is paced
// unless the user sets the render loop or the update interval.
TEST(FramePacing, TheSoftwareSceneGraphIsPacedUnlessTheUserSetsTheFrameTiming)
{
    struct Case
    {
        const char *name;
        bool softwareChosen;
        QHash<QByteArray, QByteArray> environment;
        bool paced;
    };
    const Case cases[] = {
        {"chosen", true, {}, true},
        {"hardware", false, {}, false},
        {"named", false, {{"QT_QUICK_BACKEND", "software"}}, true},
        {"named by the older names", false, {{"QMLSCENE_DEVICE", "softwarecontext"}}, true},
        {"another backend named", false, {{"QT_QUICK_BACKEND", "rhi"}}, false},
        {"render loop set", true, {{"QSG_RENDER_LOOP", "threaded"}}, false},
        {"update interval set", true, {{"QT_QPA_UPDATE_IDLE_TIME", "0"}}, false},
        {"named, render loop set", false, {{"QT_QUICK_BACKEND", "software"}, {"QSG_RENDER_LOOP", "basic"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(corvane::shouldPaceFrames(c.softwareChosen, [&](const char *name) { return c.environment.value(name); }),
                  c.paced);
    }
    // A screen that tells no sensible rate is taken for a 60 Hz one.
    const std::pair<qreal, int> intervals[] = {{60, 16}, {144, 6}, {30, 33}, {0, 16}, {-1, 16}, {1e6, 16}, {qQNaN(), 16}};
    for (const auto &[hz, ms] : intervals)
        EXPECT_EQ(corvane::frameIntervalMs(hz), ms) << hz;
}

// One spinner in a window of its own, its frames counted.
class SpinnerWindow
{
public:
    bool load()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Pelko\nItem { width: 100; height: 100; CVSpinner { anchors.centerIn: parent } }",
                          QUrl(QStringLiteral("qrc:/Pelko/frame_pacing_test.qml")));
        m_view.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_view)
            return false;
        window.resize(100, 100);
        m_view->setParentItem(window.contentItem());
        QObject::connect(&window, &QQuickWindow::frameSwapped, [this] { ++frames; });
        return true;
    }

    QQuickWindow window;
    int frames = 0;

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickItem> m_view;
};

void reportVisibility(QWindow &window, uint8_t state)
{
    xcb_visibility_notify_event_t event{};
    event.response_type = XCB_VISIBILITY_NOTIFY;
    event.window = xcb_window_t(window.winId());
    event.state = state;
    CVWindowCover::instance()->nativeEventFilter("xcb_generic_event_t", &event, nullptr);
}

} // namespace

// The frames one turning spinner draws over refreshes of its screen: the clock moves one refresh
// a turn, and each turn lets events run for several of the platform's 5 ms update intervals, so an
// unpaced window would draw several frames a turn. Frames are counted, never time.
TEST(FramePacing, OneSpinnerDrawsAFrameARefreshWhileShownAndNoneWhileCoveredOrMinimised)
{
    const bool wasManual = CorvaneClock::instance()->isManual();
    CorvaneClock::useManualTime(true);
    const auto restoreClock = qScopeGuard([wasManual] { CorvaneClock::useManualTime(wasManual); });
    SpinnerWindow spinner;
    ASSERT_TRUE(spinner.load());
    corvane::FramePacer pacer;
    spinner.window.installEventFilter(&pacer);
    spinner.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spinner.window));
    const int interval = corvane::frameIntervalMs(spinner.window.screen()->refreshRate());
    const auto framesOver = [&](int refreshes) {
        const int before = spinner.frames;
        for (int i = 0; i < refreshes; ++i) {
            CorvaneClock::instance()->advance(interval);
            QTest::qWait(40);
        }
        return spinner.frames - before;
    };
    constexpr int kRefreshes = 12;
    framesOver(2);

    struct Case
    {
        const char *name;
        std::function<void()> enter, leave;
        bool seen;
    };
    QQuickWindow &window = spinner.window;
    const Case cases[] = {
        {"covered", [&] { reportVisibility(window, XCB_VISIBILITY_FULLY_OBSCURED); },
         [&] { reportVisibility(window, XCB_VISIBILITY_UNOBSCURED); }, false},
        {"partly covered", [&] { reportVisibility(window, XCB_VISIBILITY_PARTIALLY_OBSCURED); }, [] {}, true},
        {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int shown = framesOver(kRefreshes);
        EXPECT_GE(shown, kRefreshes - 2) << "the spinner turns";
        EXPECT_LE(shown, kRefreshes) << "at most one frame a refresh";
        c.enter();
        framesOver(2); // the animation's last frame
        const int unseen = framesOver(kRefreshes);
        if (c.seen)
            EXPECT_GE(unseen, kRefreshes - 2) << "what shows of it still turns";
        else
            EXPECT_EQ(unseen, 0);
        c.leave();
        framesOver(2);
    }
    EXPECT_GE(framesOver(kRefreshes), kRefreshes - 2) << "shown again, it turns again";
}
