#pragma once

#include <QString>

// The wallet entry points for scripts/screenshot: wallets-welcome, wallets-list, wallets-connect,
// wallets-sheet-0, wallets-sheet-1, wallets-sheet-4, pill-none, pill-locked, pill-unlocked.
bool isWalletEntryShot(const QString &what);
// Fills the application state and opens the screen over the layout's home page.
void showWalletEntryShot(const QString &what, bool wide);
