#pragma once

#include <QString>

class QQmlEngine;
class QQuickWindow;

bool isComponentShowcase(const QString &what);
// Adds the showcase over the current page; false when it could not be built.
bool showComponentShowcase(const QString &what, QQmlEngine &engine, QQuickWindow *window);
