#pragma once
// The optional biometric copy of each wallet's password: one biometric-protected file,
// "pelko_biometrics", holding a JSON array of texts indexed by wallet index. Nothing here reports
// an error: a read that cannot run is absent, every other operation answers false. A cancelled
// read of the file is never taken as an empty file: a write or deletion after it changes nothing
// and answers false.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class CVAppState;

namespace pelko::platform {
class BiometricStore;
}

namespace pelko::services {

inline constexpr const char *kBiometricFile = "pelko_biometrics";

QCoro::Task<std::optional<QString>> readBiometricStorage(platform::BiometricStore *store, int index);
// Replaces item `index`, or extends the array with empty texts up to it.
QCoro::Task<bool> writeBiometricStorage(platform::BiometricStore *store, QString password, int index);
// Removes item `index` (later wallets move down) and the wallet's biometric flag.
QCoro::Task<bool> deleteBiometricStorage(CVAppState *state, platform::BiometricStore *store, int index);
// Empties the file and every wallet's biometric flag.
QCoro::Task<bool> deleteAllBiometricStorage(CVAppState *state, platform::BiometricStore *store);

} // namespace pelko::services
