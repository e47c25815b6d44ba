#pragma once
// What the onboarding screens use beyond the application state: the clipboard, the biometric
// store, and the price refresh and cloud sync of the building dialog. The latter two are hooks so
// that a wallet is built whether or not those services work (or exist yet).

#include "backend/schema/structs/chain_data_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CVAppState;
namespace pelko {
class Deployment;
}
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
    // The privacy policy's deployer texts (see applyDeployment): its eleven paragraphs, or none
    // for the built-in wording, and the support address, or none to name no address.
    QStringList privacyPolicyParagraphs;
    QString supportEmail;
    // Whether the platform offers biometric unlock at set-up; pelko::isMac when unset.
    std::function<bool()> isMac;

    // Takes the deployer texts from the deployment settings. A policy text that does not split
    // into exactly eleven paragraphs is not shown (it would put paragraphs under the wrong
    // headings): the built-in wording is, and a warning says why.
    void applyDeployment(const pelko::Deployment &deployment);

    static OnboardingServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;
};
