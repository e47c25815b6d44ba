/*
 * Drives the desktop wizard that creates a wallet from a new phrase or imports one from a typed
 * phrase. Both paths start at the password step, which checks the password, settles biometrics and
 * then sets m_step to the next page. They end by filling a DerivateJob, and only a successful
 * build unlocks the app. The long steps are static coroutines that hold the model through a
 * QPointer, since the dialog can close during a wait, and m_busy keeps a second press from
 * starting another one. Passwords and words are wiped when the model is disposed.
 */
#include "pages/onboarding/setup_dialog_desktop_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/update_balances.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/import_from_mnemonic_model.h"
#include "pages/onboarding/new_mnemonic_model.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/onboarding/setup_password_model.h"

#include <QDebug>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

namespace {
// Delay after the last keystroke, shared by the four field timers and the phrase check.
constexpr int kDebounceMs = 200;
// The values m_step takes. Creation runs from the password through the notice, the pills and the
// tips, with the notice left out when m_skipSafetyNotice is set; import goes from the password
// straight to the phrase entry.
const QString kStepCreatePassword = QStringLiteral("CreatePassword");
const QString kStepNotice = QStringLiteral("SecretPhrase");
const QString kStepPills = QStringLiteral("SecretPhrasePills");
const QString kStepTips = QStringLiteral("SecretPhraseTips");
const QString kStepEnterPhrase = QStringLiteral("EnterSecretPhrase");

// The text is taken out before the field is emptied, as there would be nothing left to wipe
// afterwards.
void wipeController(CVTextController *c)
{
    QString t = c->text();
    c->setText(QString());
    pelko::services::wipeText(t);
}
} // namespace

// Members are initialised in the order of their declaration, so m_phrase has to be declared before
// m_phraseCheck, which is given it here.
SetupDialogDesktopModel::SetupDialogDesktopModel(QObject *parent)
    : CorvaneModel(parent),
      m_password(new CVTextController(this)),
      m_confirm(new CVTextController(this)),
      m_newAlias(new CVTextController(this)),
      m_phrase(new CVTextController(this)),
      m_importAlias(new CVTextController(this)),
      m_passwordFocus(new CVFocusNode(this)),
      m_confirmFocus(new CVFocusNode(this)),
      m_newAliasFocus(new CVFocusNode(this)),
      m_phraseFocus(new CVFocusNode(this)),
      m_importAliasFocus(new CVFocusNode(this)),
      m_phraseCheck(new PhraseCheck(m_phrase, kDebounceMs, [this] {
          // Says only that a check has begun; the verdict follows in the second callback.
          m_mnemonicChecked = true;
          safeSetState();
      }, [this](bool valid) {
          m_mnemonicCheckResult = valid;
          m_isValidMnemonic = valid;
          safeSetState();
      }, this))
{
}

QUrl SetupDialogDesktopModel::viewUrl()
{
    return cvQmlUrl(QStringLiteral("pages/onboarding/SetupDialogDesktopWidget.qml"));
}

CVPending *SetupDialogDesktopModel::open(bool isImport, bool afterTransactions, bool afterSwap)
{
    return CVRouter::instance()->showDialog(viewUrl(), {{QStringLiteral("isImport"), isImport},
                                                        {QStringLiteral("afterTransactions"), afterTransactions},
                                                        {QStringLiteral("afterSwap"), afterSwap}});
}

// True for at least one capital from A to Z; accented capitals do not count, so "pässE" passes and
// "Éa" does not. This is separate from the rule that passwordsTask() enforces through
// SetupPasswordModel.
bool SetupDialogDesktopModel::markUppercase(const QString &password)
{
    static const QRegularExpression re(QStringLiteral("(?=.*?[A-Z]).{1,}"));
    return re.match(password).hasMatch();
}

// Only the symbols in the brackets count: "pass.word" is marked, "pass%word" is not.
bool SetupDialogDesktopModel::markListedSymbol(const QString &password)
{
    static const QRegularExpression re(QStringLiteral("(?=.*?[!@#\\$&*.]).{1,}"));
    return re.match(password).hasMatch();
}

bool SetupDialogDesktopModel::markLength(const QString &password)
{
    // size() counts UTF-16 units, so a character that needs a surrogate pair, such as an emoji,
    // counts as two.
    return password.size() >= 8;
}

QString SetupDialogDesktopModel::mismatchText() const
{
    // An empty second field has not been filled in yet, so it gets the request to confirm and not
    // the message that the passwords differ.
    return m_confirm->text().isEmpty() ? kConfirmPassword : kPasswordsDiffer;
}

void SetupDialogDesktopModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    m_errorLine1 = createModel<ErrorLineModel>(context, this);
    m_mnemonicInfo = createModel<MnemonicInfoModel>(context, this);
    m_errorLine2 = createModel<ErrorLineModel>(context, this);
    m_passwordVisibility = false;
    m_confirmVisibility = false;
}

void SetupDialogDesktopModel::dispose()
{
    // Timers and the running phrase check are stopped first, so that none of them reports on
    // fields that are about to be emptied.
    auto *clock = CorvaneClock::instance();
    for (CorvaneClock::TimerId id : {m_passwordDebounce, m_confirmDebounce, m_newAliasDebounce, m_importAliasDebounce})
        clock->cancel(id);
    m_phraseCheck->cancel();
    // Closing without building leaves no password or phrase behind.
    for (CVTextController *c : {m_password, m_confirm, m_phrase})
        wipeController(c);
    replaceWords({});
    clearTempPassword();
    for (CorvaneModel *child : std::initializer_list<CorvaneModel *>{m_topBar, m_errorLine1, m_mnemonicInfo, m_errorLine2})
        if (child)
            child->disposeModel();
}

// The app state has one slot for this password, and takeNewWalletPassword() reads the same slot
// for the phrase pages. Only a password this wizard put there is removed; the flag goes down
// first, so a second call does nothing.
void SetupDialogDesktopModel::clearTempPassword()
{
    if (!m_ownsTempPassword)
        return;
    m_ownsTempPassword = false;
    CVAppState *state = OnboardingServices::current().appState();
    QString pw = state->tempPassword();
    state->setTempPassword(QString());
    pelko::services::wipeText(pw);
}

// The old words are wiped before the list is replaced; an empty list as argument just wipes them.
void SetupDialogDesktopModel::replaceWords(QStringList words)
{
    for (QString &w : m_mnemonicWords)
        pelko::services::wipeText(w);
    m_mnemonicWords = std::move(words);
}

void SetupDialogDesktopModel::close()
{
    if (auto *view = qobject_cast<QQuickItem *>(ownerView()))
        CVRouter::instance()->closeFor(view);
}

void SetupDialogDesktopModel::setFlags(bool isImport, bool afterTransactions, bool afterSwap)
{
    m_isImport = isImport;
    m_afterTransactions = afterTransactions;
    // importTask() reads this flag and the one before it to choose the page it opens after a
    // successful import.
    m_afterSwap = afterSwap;
    refresh();
}

void SetupDialogDesktopModel::opened()
{
    refresh();
    if (OnboardingServices::current().appState()->hasSetupWallet()) {
        // Someone who already has a wallet goes from the password step directly to the words.
        m_skipSafetyNotice = true;
        refresh();
    }
}

QCoro::QmlTask SetupDialogDesktopModel::passwordsBtn()
{
    return passwordsTask(QPointer<SetupDialogDesktopModel>(this));
}

// self has to be tested again after each co_await before it is used, because the dialog may have
// been closed in the meantime.
QCoro::Task<> SetupDialogDesktopModel::passwordsTask(QPointer<SetupDialogDesktopModel> self)
{
    if (!self || self->m_busy)
        co_return;
    self->m_busy = true;
    // A check judges the texts as they are now; an earlier verdict does not linger, and a pending
    // clear from the typing before this press does not erase the new one.
    CorvaneClock::instance()->cancel(self->m_passwordDebounce);
    CorvaneClock::instance()->cancel(self->m_confirmDebounce);
    self->m_passwordsMismatch.reset();
    self->m_passwordRuleFailed.reset();
    const QString password = self->m_password->text();
    // Ends the attempt and allows the next press. It tests self because it also runs on the path
    // where the dialog closed while the password was being stored.
    auto stop = [&self] {
        if (!self)
            return;
        self->m_busy = false;
        self->safeSetState();
    };
    // Compared before the rule is applied, so one press reports at most one of the two problems.
    if (password != self->m_confirm->text()) {
        self->m_passwordsMismatch = true;
        stop();
        co_return;
    }
    if (!SetupPasswordModel::passwordPassesRule(password)) {
        self->m_passwordRuleFailed = true;
        stop();
        co_return;
    }
    co_await enableBiometricsCheck();
    if (!self)
        co_return;
    const bool stored = co_await storeNewWalletBiometrics(password);
    // A refused store keeps the wizard on the password step, with nothing placed in the app state.
    if (!stored || !self) {
        stop();
        co_return;
    }
    if (self->m_isImport) {
        self->m_step = kStepEnterPhrase;
    } else if (self->m_skipSafetyNotice) {
        // Words are made only when there are none. Going back from the pills and pressing Continue
        // again therefore shows the same phrase, which the user may already have written down.
        if (self->m_mnemonicWords.isEmpty()) {
            QStringList words = co_await pelko::services::createMnemonic();
            if (!self) {
                for (QString &w : words)
                    pelko::services::wipeText(w);
                co_return;
            }
            if (self->m_mnemonicWords.isEmpty())
                self->replaceWords(std::move(words));
        }
        self->m_step = kStepPills;
    } else {
        self->m_step = kStepNotice;
    }
    self->m_title = kSecretPhrase;
    OnboardingServices::current().appState()->setTempPassword(password);
    // From here on dispose() has a password to remove from the app state if the wizard closes
    // early.
    self->m_ownsTempPassword = true;
    stop();
}

QCoro::QmlTask SetupDialogDesktopModel::generate()
{
    return generateTask(QPointer<SetupDialogDesktopModel>(this));
}

QCoro::Task<> SetupDialogDesktopModel::generateTask(QPointer<SetupDialogDesktopModel> self)
{
    if (!self || self->m_busy)
        co_return;
    self->m_busy = true;
    QStringList words = co_await pelko::services::createMnemonic();
    if (!self) {
        // With the model gone nothing else would clear these words, so they are wiped here.
        for (QString &w : words)
            pelko::services::wipeText(w);
        co_return;
    }
    self->replaceWords(std::move(words));
    // If the user goes back to the password step and continues, the notice is not shown a second
    // time.
    self->m_skipSafetyNotice = true;
    self->m_step = kStepPills;
    self->m_busy = false;
    self->safeSetState();
}

void SetupDialogDesktopModel::mnemonicPillsAction()
{
    // An empty alias keeps the wizard on this page and raises the mark, which newAliasEdited()
    // takes down again after the next edit.
    if (m_newAlias->text().isEmpty())
        m_aliasMissing = true;
    else
        m_step = kStepTips;
    refresh();
}

void SetupDialogDesktopModel::copy()
{
    NewMnemonicModel::copyWords(m_mnemonicWords);
    AlertToast toast;
    toast.title = kCopied;
    toast.description = QString();
    toast.color = CorvaneTheme::instance()->primaryText();
    toast.showSuccessIcon = true;
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 5);
}

QCoro::QmlTask SetupDialogDesktopModel::finishCreation()
{
    return finishTask(QPointer<SetupDialogDesktopModel>(this));
}

QCoro::Task<> SetupDialogDesktopModel::finishTask(QPointer<SetupDialogDesktopModel> self)
{
    if (!self || self->m_busy || self->m_mnemonicWords.isEmpty())
        co_return;
    // Not reset on any path below: the wizard closes in this same run, so no further press is
    // expected.
    self->m_busy = true;
    // Filled before close(), because disposing of the model empties the password field and the
    // word list. Nothing after close() touches self.
    DerivateJob job;
    job.words = self->m_mnemonicWords;
    job.alias = self->m_newAlias->text();
    job.password = self->m_password->text();
    // The wizard goes first; from here on only the job holds the words and the password.
    self->close();
    const bool built = co_await DerivateModel::buildWallet(std::move(job));
    if (!built)
        co_return; // nothing unlocked: the current wallet stays as it was
    CVAppState *state = OnboardingServices::current().appState();
    QString pw = state->tempPassword();
    state->setTempPassword(QString());
    pelko::services::wipeText(pw);
    state->setIsUnlocked(true);
}

QCoro::QmlTask SetupDialogDesktopModel::enterSecretPhraseBtn()
{
    return importTask(QPointer<SetupDialogDesktopModel>(this));
}

// Unlike finishTask(), this keeps the wizard open until the wallet is built, so that a failed
// build can be tried again with the fields still filled.
QCoro::Task<> SetupDialogDesktopModel::importTask(QPointer<SetupDialogDesktopModel> self)
{
    if (!self || self->m_busy)
        co_return;
    // A check that has not answered yet stops the import just like a failed one. Right after the
    // first edit of the alias, for example, a press does nothing until the 200 ms delay has
    // passed.
    if (self->m_aliasCheckResult != true || self->m_mnemonicCheckResult != true)
        co_return;
    self->m_busy = true;
    QStringList words = co_await PhraseCheck::wordsIfValid(self->m_phraseCheck);
    if (!self)
        co_return; // gone, and its check with it: no words to wipe
    // An invalid phrase has already been reported through the check's callback, so only the busy
    // flag is left to reset.
    if (words.isEmpty()) {
        self->m_busy = false;
        co_return;
    }
    DerivateJob job;
    job.words = std::move(words);
    job.alias = self->m_importAlias->text();
    job.password = self->m_password->text();
    // Copied now because the model may be gone once the build has finished, while the choice of
    // the next page still depends on them.
    const bool afterTransactions = self->m_afterTransactions;
    const bool afterSwap = self->m_afterSwap;
    const bool built = co_await DerivateModel::buildWallet(std::move(job));
    if (!built) {
        // Nothing unlocked, refreshed or opened; the wizard stays for another try.
        if (self) {
            self->m_busy = false;
            self->safeSetState();
        }
        co_return;
    }
    // What follows works on the app state and the copied flags, so it runs to the end even if the
    // dialog was closed during the build.
    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    state->update([state] {
        QString pw = state->tempPassword();
        state->setTempPassword(QString());
        pelko::services::wipeText(pw);
        state->setIsUnlocked(true);
    });
    // The wallet exists by now, so a failed refresh is only logged and the import carries on.
    try {
        if (services.updateAllBalances)
            co_await services.updateAllBalances();
        else
            co_await pelko::services::updateAllBalances(state);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Desktop set-up: balance refresh failed:" << e.what();
    }
    // Set again after the wait, and also when the refresh has failed, before a page is opened.
    state->update([state] { state->setIsUnlocked(true); });
    if (afterTransactions)
        CVRouter::instance()->pushNamed(QStringLiteral("TransactionsDesktop"));
    if (afterSwap)
        CVRouter::instance()->pushNamed(QStringLiteral("SwapDesktop"));
    if (self) {
        self->m_busy = false;
        self->close();
    }
}

void SetupDialogDesktopModel::back()
{
    // Fields and words are kept when going back, so the user can continue without typing them
    // again. On the first step there is nothing to return to and the wizard closes; the notice
    // step has no branch and stays where it is.
    if (m_step == kStepPills || m_step == kStepEnterPhrase) {
        m_title = kCreatePassword;
        m_step = kStepCreatePassword;
    } else if (m_step == kStepTips) {
        m_step = kStepPills;
    } else if (m_step == kStepCreatePassword) {
        close();
        return;
    }
    refresh();
}

// timer is a reference to the field's own member, so the new id is there for the next edit to
// cancel. Edits at 0, 100 and 150 ms run the handler once, at 350 ms.
void SetupDialogDesktopModel::debounce(CorvaneClock::TimerId &timer, std::function<void()> handler)
{
    CorvaneClock::instance()->cancel(timer);
    timer = CorvaneClock::instance()->singleShot(kDebounceMs, this, std::move(handler));
}

void SetupDialogDesktopModel::passwordEdited(const QString &text)
{
    // The text is stored at once and only the clearing of verdicts is delayed, so passwordsTask()
    // reads what was typed last.
    m_password->setText(text);
    debounce(m_passwordDebounce, [this] {
        m_passwordsMismatch.reset();
        m_passwordRuleFailed.reset();
        safeSetState();
    });
}

void SetupDialogDesktopModel::confirmPasswordEdited(const QString &text)
{
    m_confirm->setText(text);
    // The second field has no part in the password rule, so a failed rule stays on show;
    // passwordEdited() clears both verdicts.
    debounce(m_confirmDebounce, [this] {
        m_passwordsMismatch.reset();
        safeSetState();
    });
}

void SetupDialogDesktopModel::newAliasEdited(const QString &text)
{
    m_newAlias->setText(text);
    debounce(m_newAliasDebounce, [this] {
        m_aliasMissing.reset();
        safeSetState();
    });
}

void SetupDialogDesktopModel::mnemonicWordsEdited(const QString &text)
{
    m_phrase->setText(text);
    // Goes through PhraseCheck and not debounce(), because validation is itself asynchronous and
    // an outdated answer has to be dropped.
    m_phraseCheck->edited();
}

void SetupDialogDesktopModel::importAliasEdited(const QString &text)
{
    m_importAlias->setText(text);
    debounce(m_importAliasDebounce, [this] {
        // Judges the field as it is when the delay ends. importTask() does not start until this
        // verdict is true.
        m_aliasCheckResult = ImportFromMnemonicModel::isAliasAccepted(m_importAlias->text());
        m_isValidAlias = *m_aliasCheckResult;
        safeSetState();
    });
}

void SetupDialogDesktopModel::togglePasswordVisibility()
{
    m_passwordVisibility = !m_passwordVisibility;
    refresh();
}

void SetupDialogDesktopModel::toggleConfirmPasswordVisibility()
{
    m_confirmVisibility = !m_confirmVisibility;
    refresh();
}
