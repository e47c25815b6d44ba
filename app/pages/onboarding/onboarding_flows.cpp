#include "pages/onboarding/onboarding_flows.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/onboarding_services.h"

QCoro::Task<> privacyPolicyCheck()
{
    CVAppState *state = OnboardingServices::current().appState();
    if (state->hasAcceptedPrivacyPolicy())
        co_return;
    CVPending *pending = CVRouter::instance()->showSheet(
        cvQmlUrl(QStringLiteral("pages/onboarding/PrivacyPolicyWidget.qml")), {{QStringLiteral("readOnly"), false}});
    co_await CVPending::wait(pending);
}

QCoro::Task<> enableBiometricsCheck()
{
    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    if (state->isBiometricEnabled()) {
        state->setBiometricsCheckFlag(true);
        co_return;
    }
    state->setBiometricsCheckFlag(false);
    const bool offer = services.isMac ? services.isMac() : pelko::isMac();
    if (!offer)
        co_return;
    CVPending *pending = CVRouter::instance()->showDialog(
        cvQmlUrl(QStringLiteral("pages/onboarding/EnableBiometricsWidget.qml")));
    co_await CVPending::wait(pending);
}
