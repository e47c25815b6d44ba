#pragma once

#include <QCoro/QCoroTask>

class CVPending;

// Shows the privacy policy, with Accept and Reject unless `readOnly`: a sheet on the phone, a
// dialog clear of the window's edges on the desktop. Its pending result ends when it closes.
CVPending *showPrivacyPolicy(bool readOnly);
// Shows the privacy policy (accepting form) until the policy has been accepted; waits for it.
QCoro::Task<> privacyPolicyCheck();
// Decides whether the wallet being set up gets biometric unlock: on when the biometric setting is
// on; otherwise off, and offered in a dialog where the platform supports it.
QCoro::Task<> enableBiometricsCheck();
// With biometrics chosen for the wallet being set up, stores its password in the biometric store
// under the index the wallet will get and marks that index. False when the store refused (the
// "BiometricStorage failed." dialog has been shown and closed); true otherwise.
QCoro::Task<bool> storeNewWalletBiometrics(QString password);
