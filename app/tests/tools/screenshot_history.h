#pragma once
// The history screens in the screenshot tool, over a fixture history (no network).

#include <QString>

// history-groups, history-filter, history-locked, history-empty, history-nowallet.
bool isHistoryShot(const QString &what);
void showHistoryShot(const QString &what, bool wide);
