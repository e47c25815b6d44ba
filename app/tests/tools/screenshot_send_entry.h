#pragma once
// The send entry components in the screenshot tool, each on a page of its own over a fixture
// wallet (no network).

#include <QString>

class QQuickWindow;

// amount-entry (0.1 of 0.5 BTC typed), amount-warning (0.6: above the balance), amount-fiat (the
// field in a EUR wallet's fiat), recipient-entry (Alice's address with its memo),
// recipient-warning (the own address), contact-picker (the picker over the form, Bob unfolded).
bool isSendEntryShot(const QString &what);
void showSendEntryShot(const QString &what, QQuickWindow *window);
