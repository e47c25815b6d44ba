#pragma once
// The desktop send dialog and the scanner dialog in the screenshot tool, over the unlocked home.

#include <QString>

class QQuickWindow;

// send-list, send-form, send-contacts, send-password, send-confirm, send-scanner.
bool isSendDesktopShot(const QString &what);
void showSendDesktopShot(const QString &what, QQuickWindow *window);
