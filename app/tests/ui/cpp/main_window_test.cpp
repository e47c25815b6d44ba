/*
 * Loads the main window with a stored theme, once dark and once light, and compares the window's
 * colour and its first grabbed image with the palette of that theme.
 */
#include "ui_harness.h"

#include "corvane/shell/main_window.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <optional>

// A saved theme is in force for the window's very first frame: no light frames before dark.
TEST(MainWindow, TheFirstFrameHasTheSavedTheme)
{
    for (const bool dark : {true, false}) {
        UiHarness::resetGlobals();
        // A load that ignored the stored value would keep this theme and fail the colour checks.
        CorvaneTheme::instance()->setThemeMode(dark ? CorvaneTheme::Light : CorvaneTheme::Dark); // the opposite
        CorvaneTheme::Store saved{[dark](const QString &) { return std::optional<bool>(dark); }, {}, {}};
        QQmlApplicationEngine engine;
        QQuickWindow *window = loadMainWindow(engine, saved);
        ASSERT_NE(window, nullptr);
        const QColor expected = CorvaneTheme::palette(dark)->primaryBackground();
        EXPECT_EQ(window->color(), expected) << "dark " << dark;
        const QImage first = window->grabWindow();
        ASSERT_FALSE(first.isNull());
        // The pixel near the bottom right corner is expected to show bare page background.
        EXPECT_EQ(first.pixelColor(first.width() - 2, first.height() - 2).rgb(), expected.rgb()) << "dark " << dark;
    }
    UiHarness::resetGlobals();
}
