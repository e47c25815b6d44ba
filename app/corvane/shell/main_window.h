#pragma once

#include "corvane/theme/corvane_theme.h"

class QQmlApplicationEngine;
class QQuickWindow;

// Puts the saved theme in force, then loads the application window (qml/Main.qml). In this order
// the window's first frame already has the theme's colours: a dark start never flashes white.
// Returns null when the window could not be created.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, CorvaneTheme::Store themeStore);
