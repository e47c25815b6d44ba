/*
 * Pairs the policy's headings with their paragraphs for display, and stores the user's answers to
 * the policy and to the biometrics offer in the app state. Headings and paragraphs are matched by
 * position alone, so their number and order have to agree. The answering methods change the state
 * first and then close their view, which lets the flow that opened it carry on and read the new
 * value.
 */
#include "pages/onboarding/privacy_policy_model.h"

#include "app_state.h"
#include "corvane/components/header_models.h"
#include "corvane/nav/router.h"
#include "pages/onboarding/onboarding_services.h"

namespace {
QVariantMap section(const QString &heading, const QString &body)
{
    return {{QStringLiteral("heading"), heading}, {QStringLiteral("body"), body}};
}
} // namespace

// The size of this list is also the number of paragraphs that applyDeployment() demands. Adding or
// removing a heading therefore needs the same change in builtInParagraphs(), and a deployed text
// written for the old number is no longer accepted.
const QStringList &PrivacyPolicyModel::headings()
{
    static const QStringList all = {
        QStringLiteral("Introduction"),
        QStringLiteral("Data Collection and Storage"),
        QStringLiteral("Account Creation and Management"),
        QStringLiteral("Keystore File and Private Key Encryption"),
        QStringLiteral("Critical Information Storage"),
        QStringLiteral("Transaction Security"),
        QStringLiteral("Fees"),
        QStringLiteral("Third-Party Services"),
        QStringLiteral("User Consent"),
        QStringLiteral("Changes to this Privacy Policy"),
        QStringLiteral("Contact Us"),
    };
    return all;
}

// One paragraph for each heading, in the same order. The contact paragraph has to stay last,
// because sections() replaces the last entry when there is no support address.
QStringList PrivacyPolicyModel::builtInParagraphs()
{
    return {
        QStringLiteral("Welcome to Pelko DEX Wallet, a decentralised-exchange wallet that lets you exchange assets through Maya and THORChain. We are committed to your privacy and to the security of your personal information. This policy explains how information is collected, used and protected."),
        QStringLiteral("Pelko DEX Wallet does not store any private or sensitive information. Data about your transactions and activity lives on the respective blockchains, such as Maya, THORChain and the other supported chains."),
        QStringLiteral("You may create an account to manage your contacts. We store no private or sensitive information; your contact information is managed within the application and is not kept on our servers."),
        QStringLiteral("Keystore files and private keys are encrypted and can be decrypted only by you, with your password or an authorised authentication method."),
        QStringLiteral("Keystore files, private keys and passwords stay only on your device. They are shared with no third party and are not stored on our servers."),
        QStringLiteral("Every transaction requires your password or an authorised authentication method."),
        QStringLiteral("THORChain, Maya and the blockchains may charge fees for each transaction. These fees are set by them and are outside our control."),
        QStringLiteral("Pelko DEX Wallet uses Maya and THORChain for exchanges. We are not responsible for their privacy practices or content; please read their policies."),
        QStringLiteral("By using Pelko DEX Wallet you consent to this Privacy Policy. If you do not agree with it, please do not use our services."),
        QStringLiteral("We may change this policy at any time. Changes are posted with a new revision date; please review this policy from time to time."),
        QStringLiteral("If you have any questions about this Privacy Policy, please contact us at {supportEmail}."),
    };
}

QVariantList PrivacyPolicyModel::sections()
{
    const OnboardingServices &services = OnboardingServices::current();
    const QString email = services.supportEmail;
    QStringList paragraphs = services.privacyPolicyParagraphs;
    // An empty list fails this test too, which is how a missing deployed text leads to the
    // built-in one. The test also keeps the indexing in the loop below within range.
    if (paragraphs.size() != headings().size()) {
        paragraphs = builtInParagraphs();
        // Without an address the placeholder would become nothing and the sentence would end in
        // "contact us at .", so a wording without an address takes its place.
        if (email.isEmpty())
            paragraphs.last() = QStringLiteral("If you have any questions about this Privacy Policy, please contact the support of the publisher of this app.");
    }
    QVariantList out;
    // replace() changes the string it is called on, so it works on a copy of the paragraph.
    for (qsizetype i = 0; i < headings().size(); ++i)
        out.append(section(headings().at(i), QString(paragraphs.at(i)).replace(QLatin1String("{supportEmail}"), email)));
    return out;
}

void PrivacyPolicyModel::accept(QQuickItem *view)
{
    // This flag is what privacyPolicyCheck() tests, so once it is true later checks return without
    // showing the policy.
    OnboardingServices::current().appState()->update([] {
        OnboardingServices::current().appState()->setHasAcceptedPrivacyPolicy(true);
    });
    refresh();
    CVRouter::instance()->closeFor(view);
}

// Overwrites an earlier acceptance as well. The view closes just as after accepting, so a waiting
// privacyPolicyCheck() returns in both cases; with the flag false, its next call shows the policy
// again.
void PrivacyPolicyModel::reject(QQuickItem *view)
{
    OnboardingServices::current().appState()->update([] {
        OnboardingServices::current().appState()->setHasAcceptedPrivacyPolicy(false);
    });
    refresh();
    CVRouter::instance()->closeFor(view);
}

void EnableBiometricsModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
}

// enableBiometricsCheck() has cleared the flag before opening this dialog. Setting it here makes
// storeNewWalletBiometrics() write the password; closing the dialog without this call leaves the
// flag off.
void EnableBiometricsModel::enable(QQuickItem *view)
{
    CVAppState *state = OnboardingServices::current().appState();
    state->update([state] { state->setBiometricsCheckFlag(true); });
    CVRouter::instance()->closeFor(view);
}
