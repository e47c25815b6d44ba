#pragma once
// What the screenshot tool does with PELKO_SCREENSHOT_STILL set, so that pictures of one screen
// compare from run to run and between renderers.

#include <QString>

class QQuickWindow;

namespace still {

// Puts every Lottie animation on its last frame and stops it: their frames come from a thread of
// their own, whenever it gets to them.
void stopLottieAnimations(QQuickWindow *window);

// Beside the picture OUT.png: OUT-later.png, taken `laterMs` later with the application's clock
// standing (what differs between the two moves on real time). False when it could not be written.
bool writeLater(QQuickWindow *window, const QString &out, int laterMs);

} // namespace still
