/*
 * Gives the onboarding screens one shared set of services, with fallbacks for the state and the
 * clipboard when they are unset. current() hands out a single object for the whole process, so a
 * text or hook set on it reaches later readers. applyDeployment() fills in the policy texts that
 * PrivacyPolicyModel::sections() reads.
 */
#include "pages/onboarding/onboarding_services.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/privacy_policy_model.h"
#include "platform/deployment.h"
#include "platform/clipboard.h"

#include <QRegularExpression>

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
    // Taking the password empties the slot, so a second call without a new password ends in the
    // error dialog and the Load page.
    state->setTempPassword(QString());
    pelko::services::wipeText(waiting);
    co_return password;
}

void OnboardingServices::applyDeployment(const pelko::Deployment &deployment)
{
    supportEmail = deployment.value(QStringLiteral("supportEmail")).trimmed();
    // Cleared first, so that both early returns below leave an empty list and with it the built-in
    // wording.
    privacyPolicyParagraphs.clear();
    QString text = deployment.value(QStringLiteral("privacyPolicyText"));
    // The pattern below allows only blanks and tabs between two line feeds; a carriage return
    // there would keep paragraphs from being split.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text = text.trimmed();
    if (text.isEmpty())
        return;
    // Takes in the white space that follows, so "a\n\n\nb" gives two paragraphs and no empty one.
    // A single line break stays inside its paragraph.
    static const QRegularExpression blankLine(QStringLiteral("\\n[ \\t]*\\n\\s*"));
    const QStringList paragraphs = text.split(blankLine);
    if (paragraphs.size() != PrivacyPolicyModel::headings().size()) {
        qWarning("privacyPolicyText has %d paragraphs, not %d: the built-in privacy policy is shown",
                 int(paragraphs.size()), int(PrivacyPolicyModel::headings().size()));
        return;
    }
    privacyPolicyParagraphs = paragraphs;
}
