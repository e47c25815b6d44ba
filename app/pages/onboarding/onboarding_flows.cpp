/*
 * Runs the set-up steps that the wallet screens share, as coroutines that resume once the dialog
 * they opened has closed. Biometric set-up takes two calls joined by one flag in the app state:
 * enableBiometricsCheck() settles the flag, partly through its dialog, and
 * storeNewWalletBiometrics() acts on it later. The second call therefore has to wait until the
 * first has finished.
 */
#include "pages/onboarding/onboarding_flows.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "managers/app_helpers.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/wallet_list.h"
#include "corvane/util/corvane_util.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/wallet_screens_services.h"

CVPending *showPrivacyPolicy(bool readOnly)
{
    const bool sheet = !corvane::isWide(WalletScreensServices::current().currentWindowWidth());
    const QUrl source = cvQmlUrl(QStringLiteral("pages/onboarding/PrivacyPolicyWidget.qml"));
    const QVariantMap properties{{QStringLiteral("readOnly"), readOnly}, {QStringLiteral("asSheet"), sheet}};
    return sheet ? CVRouter::instance()->showSheet(source, properties) : CVRouter::instance()->showDialog(source, properties);
}

QCoro::Task<> privacyPolicyCheck()
{
    CVAppState *state = OnboardingServices::current().appState();
    if (state->hasAcceptedPrivacyPolicy())
        co_return;
    co_await CVPending::wait(showPrivacyPolicy(false));
}

QCoro::Task<> enableBiometricsCheck()
{
    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    if (state->isBiometricEnabled()) {
        state->setBiometricsCheckFlag(true);
        co_return;
    }
    // Cleared before the offer, so closing the dialog without enabling leaves biometrics off,
    // whatever an earlier set-up had left in the flag.
    state->setBiometricsCheckFlag(false);
    const bool offer = services.isMac ? services.isMac() : pelko::isMac();
    if (!offer)
        co_return;
    CVPending *pending = CVRouter::instance()->showDialog(
        cvQmlUrl(QStringLiteral("pages/onboarding/EnableBiometricsWidget.qml")));
    co_await CVPending::wait(pending);
}

QCoro::Task<bool> storeNewWalletBiometrics(QString password)
{
    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    // Not having chosen biometrics counts as success, so the caller simply goes on.
    if (!state->biometricsCheckFlag())
        co_return true;
    // Asked for once and used for both the stored password and the status mark, so that the two
    // cannot name different wallets.
    const int index = co_await pelko::services::getNextWalletIndex(state);
    const bool written = co_await pelko::services::writeBiometricStorage(services.biometricStore, password, index);
    if (!written) {
        CVPending *info = showInfoDialog(QStringLiteral("Error"), QStringLiteral("BiometricStorage failed."));
        co_await CVPending::wait(info);
        co_return false;
    }
    // Marked only after the write has succeeded; a refused write leaves the status list as it was.
    state->setWalletsBiometricStatus(handleWalletsBiometricStatusCreate(index, state->walletsBiometricStatus()));
    co_return true;
}
