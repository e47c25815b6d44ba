#include "pages/onboarding/onboarding_services.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "platform/clipboard.h"

OnboardingServices &OnboardingServices::current()
{
    static OnboardingServices services;
    return services;
}

CVAppState *OnboardingServices::appState() const
{
    return state ? state : CVAppState::instance();
}

pelko::platform::Clipboard *OnboardingServices::clipboardOrSystem() const
{
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

CVPending *showInfoDialog(const QString &title, const QString &message)
{
    return CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")),
                                            {{QStringLiteral("title"), title}, {QStringLiteral("message"), message}});
}
