#pragma once
// The history screens in the screenshot tool, over a fixture history (no network).

#include <QString>

// history-groups, history-filter, history-locked, history-empty, history-nowallet, history-failed,
// history-not-sent (a payment the network proved gone among the rows).
bool isHistoryShot(const QString &what);
void showHistoryShot(const QString &what, bool wide);
