/*
 * Creates a phrase, shows it for copying, and builds a wallet from it once an alias is given.
 * start() takes the password first and the phrase second, and build() refuses to work until both
 * are there. Two actions lead into build(), and only continueAction() moves on to the home page.
 * Password and words stay in the model between these steps and are wiped at the latest in
 * dispose().
 */
#include "pages/onboarding/new_mnemonic_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/onboarding_services.h"
#include "platform/clipboard.h"

#include <QPointer>

NewMnemonicModel::NewMnemonicModel(QObject *parent)
    : CorvaneModel(parent), m_alias(new CVTextController(this)), m_aliasFocus(new CVFocusNode(this))
{
}

void NewMnemonicModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
}

void NewMnemonicModel::dispose()
{
    wipeSecrets();
}

void NewMnemonicModel::wipeSecrets()
{
    // Iterates by reference, so the list's own strings are overwritten; clearing the list alone
    // would only release them.
    for (QString &w : m_words)
        pelko::services::wipeText(w);
    m_words.clear();
    pelko::services::wipeText(m_password);
}

int NewMnemonicModel::pageTopMargin() const
{
    return OnboardingServices::current().appState()->pageTopMargin();
}

QCoro::QmlTask NewMnemonicModel::start()
{
    // A repeated call must not create a second phrase in place of the one already shown, so it
    // gets a finished task.
    if (m_started)
        return []() -> QCoro::Task<> { co_return; }();
    m_started = true;
    return startTask(QPointer<NewMnemonicModel>(this));
}

QCoro::Task<> NewMnemonicModel::startTask(QPointer<NewMnemonicModel> self)
{
    QString password = co_await takeNewWalletPassword();
    // Without a password no phrase is created, and the word list stays empty.
    if (password.isEmpty() || !self) {
        pelko::services::wipeText(password);
        co_return;
    }
    // The page keeps the password until it builds the wallet or closes.
    self->m_password = std::move(password);

    QStringList words = co_await pelko::services::createMnemonic();
    // The page closed while the phrase was being made. dispose() cannot reach this local list, so
    // it is wiped here.
    if (!self) {
        for (QString &w : words)
            pelko::services::wipeText(w);
        co_return;
    }
    self->m_words = std::move(words);
    self->safeSetState();
    // The safety notice is skipped when the app state already reports a set-up wallet.
    if (OnboardingServices::current().appState()->hasSetupWallet())
        co_return;
    CVPending *notice = CVRouter::instance()->showSheet(
        cvQmlUrl(QStringLiteral("pages/onboarding/MnemonicInfoWidget.qml")), {}, false);
    // The words are already in place while the notice is open; this wait only delays the last
    // state update.
    co_await CVPending::wait(notice);
    if (self)
        self->safeSetState();
}

void NewMnemonicModel::copyToClipboard()
{
    copyWords(m_words);
}

void NewMnemonicModel::copyWords(const QStringList &words)
{
    OnboardingServices::current().clipboardOrSystem()->setText(words.join(QLatin1Char(' ')));
}

void NewMnemonicModel::aliasEdited(const QString &text)
{
    m_alias->setText(text);
}

QCoro::QmlTask NewMnemonicModel::continueAction()
{
    return build(QPointer<NewMnemonicModel>(this), true);
}

QCoro::QmlTask NewMnemonicModel::aliasSubmitted()
{
    return build(QPointer<NewMnemonicModel>(this), false);
}

QCoro::Task<> NewMnemonicModel::build(QPointer<NewMnemonicModel> self, bool goHome)
{
    if (!self || self->m_busy)
        co_return;
    const QString alias = self->m_alias->text();
    // Each attempt sets the error afresh, so a filled alias also clears the message left by an
    // earlier one.
    self->m_aliasError = alias.isEmpty() ? kAliasMissing : QString();
    self->refresh();
    if (alias.isEmpty())
        co_return;
    // Comes before the password test because a successful build wipes the password; in the other
    // order Continue would do nothing after a build by the send key.
    if (self->m_built) {
        // The wallet exists already: nothing is built twice.
        if (goHome)
            CVRouter::instance()->pushNamed(QStringLiteral("Home"));
        co_return;
    }
    if (self->m_words.isEmpty() || self->m_password.isEmpty())
        co_return;
    // Blocks a second press while the building dialog is open, and is cleared on success and
    // failure alike.
    self->m_busy = true;
    DerivateJob job;
    // Words and password are copied into the job, so after a failed build the page still has both
    // for a retry.
    job.words = self->m_words;
    job.alias = alias;
    job.password = self->m_password;
    const bool built = co_await DerivateModel::buildWallet(std::move(job));
    if (!self)
        co_return;
    self->m_busy = false;
    if (!built)
        co_return;
    self->m_built = true;
    // Only the password goes now; the words stay readable and copyable until dispose().
    pelko::services::wipeText(self->m_password);
    self->safeSetState();
    if (goHome)
        CVRouter::instance()->pushNamed(QStringLiteral("Home"));
}

void NewMnemonicModel::learnMore()
{
    CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/onboarding/MnemonicLearnMoreWidget.qml")));
}
