#pragma once
// The desktop swap page in the screenshot tool, on fixture quotes (no network).

#include <QString>

class QQuickWindow;

// swap-quoted (fees open), swap-details, swap-nowallet, swap-locked.
bool isSwapDesktopShot(const QString &what);
void showSwapDesktopShot(const QString &what, QQuickWindow *window);
