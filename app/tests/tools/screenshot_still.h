#pragma once
// How the screenshot tool waits, and what it does with PELKO_SCREENSHOT_STILL set, so that
// pictures of one screen compare from run to run and between renderers.

#include <QString>

class QQuickWindow;

namespace still {

// With PELKO_SCREENSHOT_STILL set: the application's clock runs by hand from now on, and the
// random colours repeat. Call before anything starts a timer.
void enableIfAsked();

// Processes events for `ms` of real time. In still mode the application's clock moves by `ms`
// first, however slowly the events are processed: the same timers have fired on every run.
void pump(int ms);

// Whether still mode is on.
bool on();

// Puts every Lottie animation on its last frame and stops it, once its file is read: their files
// and frames come from a thread of their own, whenever it gets to them. Returns how many it had
// not stopped before.
int stopLottieAnimations(QQuickWindow *window);

// Processes events until no animation that ends is running in the window (those that loop for good
// move on real time and show in the later picture). Qt Quick advances an animation by the frames it
// draws, so on a loaded machine one can still be under way when the application's clock has long
// passed its end; a picture taken then would catch it half-way. Bounded by a count of polls; false
// when one still runs after them.
bool settleAnimations(QQuickWindow *window);

// Processes events, the application's clock standing, until four pictures of the window a tenth of
// a second apart are the same: a Lottie animation put on its last frame draws it from a thread of its
// own, late on a loaded machine. Bounded by a count of pictures (what moves on real time never
// stands still); false when it never stood still that long.
bool settlePicture(QQuickWindow *window);

// Beside the picture OUT.png: OUT-later.png, taken `laterMs` later with the application's clock
// standing (what differs between the two moves on real time). False when it could not be written.
bool writeLater(QQuickWindow *window, const QString &out, int laterMs);

} // namespace still
