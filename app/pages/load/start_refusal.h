#pragma once

#include "corvane/theme/corvane_theme.h"

#include <QString>

class QQmlEngine;
class QQuickWindow;

namespace pelko::platform {
class StoreLock;
}

// Why the application does not start when its secure store is locked.
inline const QString alreadyRunningText = QStringLiteral(
    "Pelko App is already running with this wallet data. Use the window that is open, or close it before you start Pelko App again.");
inline const QString lockFailedText = QStringLiteral(
    "Pelko App could not start: it could not make sure that no other Pelko App uses your wallet data.");

// The message window (pages/load/StartRefusedWindow.qml), shown; null when it cannot be created.
QQuickWindow *openStartRefusedWindow(QQmlEngine &engine, const QString &message);

// Logs why the store lock was not taken and shows the message until the user closes it; where no
// one can see a window (the offscreen and minimal platforms) the log alone says it. Nothing is
// written anywhere. Returns the exit code, never 0.
int refuseStart(const pelko::platform::StoreLock &lock, bool heldElsewhere, CorvaneTheme::Store themeStore);
