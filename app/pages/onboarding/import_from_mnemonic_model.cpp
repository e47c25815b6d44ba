/*
 * Takes the wallet password once, checks phrase and alias behind separate debounces, and hands
 * both to a building job. Edits go into the text controllers first, and the delayed checks then
 * update the flags that QML reads. validate() and aliasSubmitted() share build(), which differs
 * between them in its conditions and in whether it goes home. The coroutines are static and hold
 * the page through a QPointer, so it may close during an await, and they test the pointer again
 * before touching a member.
 */
#include "pages/onboarding/import_from_mnemonic_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/onboarding_services.h"

#include <QPointer>

namespace {
constexpr int kPhraseDebounceMs = 500;
constexpr int kAliasDebounceMs = 200;
} // namespace

ImportFromMnemonicModel::ImportFromMnemonicModel(QObject *parent)
    : CorvaneModel(parent),
      m_phrase(new CVTextController(this)),
      m_alias(new CVTextController(this)),
      m_phraseFocus(new CVFocusNode(this)),
      m_aliasFocus(new CVFocusNode(this)),
      m_phraseCheck(new PhraseCheck(m_phrase, kPhraseDebounceMs, {}, [this](bool valid) {
          // The optional also records that a check has finished, so a phrase not checked yet can
          // be told from one that failed.
          m_mnemonicCheckResult = valid;
          m_isValidMnemonic = valid;
          safeSetState();
      }, this))
{
}

void ImportFromMnemonicModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
}

void ImportFromMnemonicModel::dispose()
{
    m_phraseCheck->cancel();
    CorvaneClock::instance()->cancel(m_aliasDebounce);
    pelko::services::wipeText(m_newWalletPassword);
    // The text is fetched before the controller is emptied; afterwards there would be nothing left
    // here to overwrite.
    QString phrase = m_phrase->text();
    m_phrase->setText(QString());
    pelko::services::wipeText(phrase);
}

int ImportFromMnemonicModel::pageTopMargin() const
{
    return OnboardingServices::current().appState()->pageTopMargin();
}

QCoro::QmlTask ImportFromMnemonicModel::start()
{
    // A later call gets a task that finishes at once, so the password is taken a single time.
    if (m_started)
        return []() -> QCoro::Task<> { co_return; }();
    m_started = true;
    return startTask(QPointer<ImportFromMnemonicModel>(this));
}

QCoro::Task<> ImportFromMnemonicModel::startTask(QPointer<ImportFromMnemonicModel> self)
{
    QString password = co_await takeNewWalletPassword();
    // An empty password leaves m_newWalletPassword empty, and build() then returns before it makes
    // a job.
    if (password.isEmpty() || !self) {
        pelko::services::wipeText(password);
        co_return;
    }
    // The page keeps the password until it has built the wallet or closes.
    self->m_newWalletPassword = std::move(password);
    self->refresh();
}

void ImportFromMnemonicModel::mnemonicEdited(const QString &text)
{
    m_phrase->setText(text);
    // Emptying the field keeps the error on show; the first non-empty text removes it.
    if (!m_mnemonicError.isEmpty() && !text.isEmpty()) {
        m_mnemonicError.clear();
        refresh();
    }
    m_phraseCheck->edited();
}

void ImportFromMnemonicModel::aliasEdited(const QString &text)
{
    m_alias->setText(text);
    // Each edit replaces the pending timer, so only the text left after a 200 ms pause is judged.
    // Until then m_isValidAlias keeps its previous answer.
    CorvaneClock::instance()->cancel(m_aliasDebounce);
    m_aliasDebounce = CorvaneClock::instance()->singleShot(kAliasDebounceMs, this, [this] {
        m_aliasCheckResult = isAliasAccepted(m_alias->text());
        m_isValidAlias = *m_aliasCheckResult;
        safeSetState();
    });
}

QCoro::QmlTask ImportFromMnemonicModel::validate()
{
    return build(QPointer<ImportFromMnemonicModel>(this), true);
}

QCoro::QmlTask ImportFromMnemonicModel::aliasSubmitted()
{
    return build(QPointer<ImportFromMnemonicModel>(this), false);
}

QCoro::Task<> ImportFromMnemonicModel::build(QPointer<ImportFromMnemonicModel> self, bool goHome)
{
    if (!self || self->m_busy)
        co_return;
    // Tested before validateEnabled(), which would otherwise end the call without showing the
    // error.
    if (self->m_phrase->text().isEmpty()) {
        self->m_mnemonicError = kEmptyPhrase;
        self->refresh();
        co_return;
    }
    if (goHome && !self->validateEnabled())
        co_return;
    // The send key needs only a valid phrase; m_isValidAlias counts for validate() alone.
    if (!goHome && !self->m_isValidMnemonic)
        co_return;
    if (self->m_built) {
        // Built already (by the alias field's send key): nothing is built twice.
        if (goHome)
            CVRouter::instance()->goNamed(QStringLiteral("Home"));
        co_return;
    }
    if (self->m_newWalletPassword.isEmpty())
        co_return;
    // Set before the first await, so a second press during the check or the build returns at the
    // top. Each later exit with the page still alive must clear it.
    self->m_busy = true;
    // The last check may be up to 500 ms old.
    QStringList words = co_await PhraseCheck::wordsIfValid(self->m_phraseCheck);
    if (!self)
        co_return; // gone, and its check with it: no words to wipe
    if (words.isEmpty()) {
        self->m_busy = false;
        co_return;
    }
    DerivateJob job;
    job.words = std::move(words);
    job.alias = self->m_alias->text();
    // Copied, not moved: after a failed build the page still holds the password for another try.
    job.password = self->m_newWalletPassword;
    const bool built = co_await DerivateModel::buildWallet(std::move(job));
    if (!self)
        co_return;
    self->m_busy = false;
    if (!built) {
        self->safeSetState();
        co_return;
    }
    // From here on build() stops at its m_built branch, which comes before the password test, so
    // wiping the password does not block going home.
    self->m_built = true;
    pelko::services::wipeText(self->m_newWalletPassword);
    self->safeSetState();
    if (goHome)
        CVRouter::instance()->goNamed(QStringLiteral("Home"));
}
