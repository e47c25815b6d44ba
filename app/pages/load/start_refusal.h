#pragma once

#include "corvane/theme/corvane_theme.h"

#include <QString>

class QQmlEngine;
class QQuickWindow;

namespace pelko::platform {
class StoreLock;
}

// Why the application does not start when its secure store is locked, or the folder of its wallet
// data cannot be used: the folder and the system's reason.
inline const QString alreadyRunningText = QStringLiteral(
    "Pelko App is already running with this wallet data. Use the window that is open, or close it before you start Pelko App again.");
inline QString lockFailedText(const QString &folder, const QString &cause)
{
    return QStringLiteral("Pelko App could not start: its lock file in %1 cannot be opened (%2), so it cannot make sure that no "
                          "other Pelko App uses your wallet data.")
        .arg(folder, cause);
}
inline QString folderNotWritableText(const QString &folder, const QString &cause)
{
    return QStringLiteral("Pelko App could not start: your wallet data cannot be saved in %1 (%2). Make sure this folder can "
                          "be written, then start Pelko App again.")
        .arg(folder, cause);
}

// The message window (pages/load/StartRefusedWindow.qml), shown; null when it cannot be created.
QQuickWindow *openStartRefusedWindow(QQmlEngine &engine, const QString &message);

// Logs why the store lock was not taken and shows the message until the user closes it; where no
// one can see a window (the offscreen and minimal platforms) the log alone says it. Nothing is
// written anywhere. Returns the exit code, never 0.
int refuseStart(const pelko::platform::StoreLock &lock, bool heldElsewhere, CorvaneTheme::Store themeStore);
// The same for a folder of the wallet data in which no file can be made, for `cause`.
int refuseStartInFolder(const QString &folder, const QString &cause, CorvaneTheme::Store themeStore);
