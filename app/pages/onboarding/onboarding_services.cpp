#include "pages/onboarding/onboarding_services.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/secret_text.h"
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

QCoro::Task<QString> takeNewWalletPassword()
{
    CVAppState *state = OnboardingServices::current().appState();
    if (state->tempPassword().isEmpty()) {
        CVPending *info = showInfoDialog(QStringLiteral("Error"), QStringLiteral("No password entered for new wallet."));
        co_await CVPending::wait(info);
        CVRouter::instance()->pushNamed(QStringLiteral("Load"));
        co_return QString();
    }
    QString password = state->tempPassword();
    QString waiting = state->tempPassword();
    state->setTempPassword(QString());
    pelko::services::wipeText(waiting);
    co_return password;
}
