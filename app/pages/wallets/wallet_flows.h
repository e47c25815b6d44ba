#pragma once
// The password and recovery-phrase flows that wrap sensitive operations in the dialogs the user
// answers. (The privacy-policy and biometrics checks live with onboarding: onboarding_flows.h.)

#include <QCoro/QCoroTask>
#include <QString>

class QQuickItem;

namespace flows {

// Leaves the current wallet's phrase in the state's temporary phrase for one operation: through
// the password confirmation when unlocked, else through the unlock sheet. Every failure is shown
// to the user and leaves the temporary phrase empty. Answers whether the phrase was left there:
// through the sheet only on its own "unlocked" answer, never after it went another way. The
// caller empties it after use. `forSync`: the caller synchronises the wallet with the phrase, so
// an unlock on the way runs no synchronisation of its own, and a sheet or a confirmation left
// without a phrase is told by the caller, in its own words (one message, not two).
QCoro::Task<bool> unlockOrConfAndSetTempMnemonic(QString buttonText, QString description, bool forSync = false);

// Asks for the password ("Export Keystore") and saves the current wallet's keystore file through
// the platform save dialog. When a password was given it ends by closing the view `from` (the
// menu or confirmation it was started from); answers whether it closed it.
QCoro::Task<bool> downloadKeystore(QQuickItem *from);

} // namespace flows
