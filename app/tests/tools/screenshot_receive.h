#pragma once
// The receive screens in the screenshot tool, over a fixture wallet (no network).

#include <QString>

class QQmlEngine;
class QQuickWindow;

// ShareAddress (the phone page on fixture state), receive-request (with amount and memo),
// receive-memo (the memo sheet), share-panel (the platform's share panel over the page),
// receive-dialog, receive-dialog-request, receive-dialog-list, receive-dialog-amount,
// receive-dialog-memo (the desktop dialog at its steps).
bool isReceiveShot(const QString &what);
void showReceiveShot(const QString &what, QQmlEngine *engine, QQuickWindow *window);
