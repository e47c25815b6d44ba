#include "ui_harness.h"

#include "corvane/shell/main_window.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

// A saved theme is in force for the window's very first frame: no light frames before dark.
TEST(MainWindow, TheFirstFrameHasTheSavedTheme)
{
    for (const bool dark : {true, false}) {
        UiHarness::resetGlobals();
        CorvaneTheme::instance()->setThemeMode(dark ? CorvaneTheme::Light : CorvaneTheme::Dark); // the opposite
        CorvaneTheme::Store saved{[dark](const QString &) { return std::optional<bool>(dark); }, {}, {}};
        QQmlApplicationEngine engine;
        QQuickWindow *window = loadMainWindow(engine, saved);
        ASSERT_NE(window, nullptr);
        const QColor expected = CorvaneTheme::palette(dark)->primaryBackground();
        EXPECT_EQ(window->color(), expected) << "dark " << dark;
        const QImage first = window->grabWindow();
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.pixelColor(first.width() - 2, first.height() - 2).rgb(), expected.rgb()) << "dark " << dark;
    }
    UiHarness::resetGlobals();
}

// The window opens at 1280 x 800, or within the screen's available size when that is smaller.
TEST(MainWindow, OpensWithinTheScreen)
{
    const struct
    {
        QSize available, expected;
    } cases[] = {
        {{1920, 1080}, {1280, 800}}, {{1280, 800}, {1280, 800}}, {{1366, 740}, {1280, 740}},
        {{1024, 768}, {1024, 768}}, {{800, 600}, {800, 600}},    {{}, {1280, 800}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(initialWindowSize(c.available), c.expected) << c.available.width() << "x" << c.available.height();

    // The real window on this platform's screen (the offscreen screen is smaller than 1280 x 800).
    UiHarness::resetGlobals();
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine, CorvaneTheme::Store{});
    ASSERT_NE(window, nullptr);
    const QSize available = window->screen()->availableGeometry().size();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1280, 800).boundedTo(available));
    UiHarness::resetGlobals();
}
