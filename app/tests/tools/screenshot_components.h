#pragma once

#include <QString>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// The first item of that name under `root`, shown or not (the shots look into hidden steps too).
QQuickItem *findItem(QQuickItem *root, const QString &name);

bool isComponentShowcase(const QString &what);
// Adds the showcase over the current page; false when it could not be built.
bool showComponentShowcase(const QString &what, QQmlEngine &engine, QQuickWindow *window);
