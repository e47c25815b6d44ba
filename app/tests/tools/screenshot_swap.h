#pragma once
// The swap screens in the screenshot tool, on fixture quotes (Maya 10.2 and THORChain 10.0 RUNE
// for 0.5 BTC), so that no picture needs the network.

#include <QString>

class QQuickWindow;

// swap-quoted (unlocked, fees open), swap-details (the details sheet over it), swap-locked,
// swap-nowallet (the phone page), swap-details-dialog (the desktop details dialog).
bool isSwapShot(const QString &what);
void showSwapShot(const QString &what, QQuickWindow *window, bool wide);

// The fixture world of both swap pages' shots over the home shot `what` asks for: the providers
// offered on BTC, RUNE and CACAO, the fixture quotes, no balance or status reads.
void prepareSwapShotWorld(const QString &what, bool wide);
