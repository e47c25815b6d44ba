#pragma once

#include "corvane/theme/corvane_theme.h"

#include <QSize>

class QQmlApplicationEngine;
class QQuickWindow;

// Puts the saved theme in force, then loads the application window (qml/Main.qml). In this order
// the window's first frame already has the theme's colours: a dark start never flashes white.
// The window opens at the size initialWindowSize gives for its screen. Returns null when the window
// could not be created.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, CorvaneTheme::Store themeStore);

// 1280 x 800, each side bounded by the screen's available size (a window larger than the screen
// would open cropped).
QSize initialWindowSize(const QSize &available);
