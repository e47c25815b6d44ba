#pragma once
// The held payments at start: listed before anything posts them again, and the way forward offered
// from those the app cannot settle.

#include <QCoro/QCoroTask>

class CVAppState;

namespace pelko::services {

// At start: once the held payments are loaded and the offered chains known, asks the network about
// each one (a look-up only, nothing posted) and lists those no node shows; the posting services
// wait until it is done. Call once, before the state is loaded.
void watchHeldPaymentsAtStart(CVAppState *state);
// The look-up itself: mined ones are forgotten, gone ones told, unseen ones listed; a record that
// does not read, and a held payment the app cannot settle, are offered their way forward.
QCoro::Task<> listHeldPayments(CVAppState *state);

} // namespace pelko::services
