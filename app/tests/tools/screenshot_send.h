#pragma once
// The send screens in the screenshot tool, over fixture coins and a wallet with fixed fee answers.

#include <QString>

class QQuickWindow;

// send-sheet-ready, send-sheet-short (amount plus fee above the balance), send-sheet-no-fee (the
// whole balance, with a fee that cannot be quoted), send-processing (the
// sheet while the send runs), send-amount (the amount page), send-recipient-warning (the
// recipient page refusing the wallet's own address).
bool isSendShot(const QString &what);
void showSendShot(const QString &what, QQuickWindow *window);
