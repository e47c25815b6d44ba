#pragma once
// The desktop swap page in the screenshot tool, on fixture quotes (no network).

#include <QString>

class QQuickWindow;

// swap-quoted (fees open), swap-details, swap-nowallet, swap-locked, swap-fee-short, swap-token (the
// "Select a token" dialog over the page).
bool isSwapDesktopShot(const QString &what);
void showSwapDesktopShot(const QString &what, QQuickWindow *window);
