#pragma once
// What the onboarding screens use beyond the application state: the clipboard, the biometric
// store, and the price refresh and cloud sync of the building dialog. The latter two are hooks so
// that a wallet is built whether or not those services work (or exist yet).

#include "backend/schema/structs/chain_data_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class CVAppState;
namespace pelko::platform {
class BiometricStore;
class Clipboard;
} // namespace pelko::platform

class CVPending;

// Opens the information dialog with one "Ok" button; its pending result ends when it closes.
CVPending *showInfoDialog(const QString &title, const QString &message);
// Moves the temporary password out of the app state for a phrase page, which keeps it until it
// builds the wallet or closes. Without one: the error dialog, then Load, and an empty answer.
QCoro::Task<QString> takeNewWalletPassword();

struct OnboardingServices
{
    // The state the screens work on; CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;
    // No biometric store: a biometric write answers false.
    pelko::platform::BiometricStore *biometricStore = nullptr;
    // Prices of the offered chains; pelko::getFiatPrice when unset. May throw.
    std::function<QCoro::Task<>(QList<ChainDataStructPtr>)> getFiatPrice;
    // One synchronisation of the current wallet's cloud copy with the given phrase, all flags
    // off; nothing when unset. May throw.
    std::function<QCoro::Task<>(QString phrase)> syncWalletConfigs;
    // The refresh of prices and balances after a desktop import; pelko::services::updateAllBalances
    // when unset. May throw.
    std::function<QCoro::Task<>()> updateAllBalances;
    // The support address named by the privacy policy (a deployment text); none names no address.
    QString supportEmail;
    // Whether the platform offers biometric unlock at set-up; pelko::isMac when unset.
    std::function<bool()> isMac;

    static OnboardingServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;
};
