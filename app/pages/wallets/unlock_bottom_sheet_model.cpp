#include "pages/wallets/unlock_bottom_sheet_model.h"

#include "app_state.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/timer/clock_delay.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/biometric_storage.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_keystore.h"
#include "custom_code/actions/wallet_work.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/derivate_model.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/sync/sync_flows.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/secure_store.h"

#include <QDebug>
#include <QJSEngine>
#include <QQuickItem>

#include <utility>

namespace {
constexpr int kDebounceMs = 200;

ViewRequests<UnlockRequest> &requests()
{
    static ViewRequests<UnlockRequest> r;
    return r;
}

void wipe(std::optional<QString> &secret)
{
    if (secret)
        pelko::services::wipeText(*secret);
    secret.reset();
}

Fiats defaultFiatOf(const CVAppState *state)
{
    return state->currentWallet()->settings()->defaultFiat();
}
} // namespace

UnlockBottomSheetModel::UnlockBottomSheetModel(QObject *parent)
    : CorvaneModel(parent), m_passwordText(new CVTextController(this)), m_passwordFocus(new CVFocusNode(this))
{
}

UnlockBottomSheetModel::~UnlockBottomSheetModel()
{
    clearSecrets();
    answerLocked();
}

void UnlockBottomSheetModel::answerLocked()
{
    if (!m_answered) {
        m_answered = true;
        m_request.outcome.setValue(false);
    }
}

CVPending *UnlockBottomSheetModel::show(UnlockRequest request)
{
    const int id = requests().submit(std::move(request));
    return CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/wallets/UnlockBottomSheetWidget.qml")),
                                           {{QStringLiteral("requestId"), id}});
}

QCoro::Task<bool> UnlockBottomSheetModel::open(UnlockRequest request)
{
    corvane::async::AsyncResult<bool> outcome = request.outcome;
    const int id = requests().submit(std::move(request));
    CVPending *pending = CVRouter::instance()->showSheet(
        cvQmlUrl(QStringLiteral("pages/wallets/UnlockBottomSheetWidget.qml")), {{QStringLiteral("requestId"), id}});
    co_await CVPending::wait(pending);
    if (requests().take(id)) // the sheet went before its view took the request
        co_return false;
    // onUnlocked runs after the sheet has left the stack; the answer comes once it has finished.
    co_return co_await outcome;
}

QString UnlockBottomSheetModel::errorText() const
{
    if (!m_failure.isEmpty())
        return m_failure;
    if (!hasError())
        return {};
    return m_emptyAttempt ? kEmptyPassword : kWrongPassword;
}

QString UnlockBottomSheetModel::buttonText() const
{
    if (!m_failure.isEmpty())
        return QStringLiteral("Try again");
    return QStringLiteral("Continue to ") + OnboardingServices::current().appState()->currentWallet()->alias();
}

void UnlockBottomSheetModel::initState(QObject *context)
{
    Q_UNUSED(context);
    connect(OnboardingServices::current().appState(), &CVAppState::changed, this, &CorvaneModel::refresh);
    m_passwordVisibility = false;
}

void UnlockBottomSheetModel::dispose()
{
    CorvaneClock::instance()->cancel(m_debounce);
    clearSecrets();
    answerLocked();
}

void UnlockBottomSheetModel::clearSecrets()
{
    wipe(m_password);
    wipe(m_mnemonic);
    wipe(m_storedBiometricPassword);
    QString typed = m_passwordText->text();
    m_passwordText->setText(QString());
    pelko::services::wipeText(typed);
}

void UnlockBottomSheetModel::takeRequest(int requestId)
{
    if (auto request = requests().take(requestId))
        m_request = std::move(*request);
}

void UnlockBottomSheetModel::passwordEdited(const QString &text)
{
    const bool couldSubmit = canSubmit();
    m_passwordText->setText(text);
    // The button follows the field at once: what is typed can be submitted within the wait too.
    if (canSubmit() != couldSubmit)
        refresh();
    CorvaneClock::instance()->cancel(m_debounce);
    m_debounce = CorvaneClock::instance()->singleShot(kDebounceMs, this, [this] {
        m_hasError.reset();
        m_emptyAttempt = false;
        safeSetState();
    });
}

void UnlockBottomSheetModel::togglePasswordVisibility()
{
    m_passwordVisibility = !m_passwordVisibility;
    refresh();
}

void UnlockBottomSheetModel::setLoading(bool loading)
{
    m_isLoading = loading;
    // Neither a drag nor a tap outside may end the sheet while its sequence runs: the sequence
    // changes the state and only its own end says whether the wallet was unlocked.
    if (auto *view = qobject_cast<QQuickItem *>(ownerView()))
        CVRouter::instance()->setDismissibleFor(view, !loading);
}

void UnlockBottomSheetModel::close()
{
    if (m_isLoading)
        return;
    refresh();
    clearSecrets();
    if (auto *view = qobject_cast<QQuickItem *>(ownerView()))
        CVRouter::instance()->closeFor(view);
}

QCoro::QmlTask UnlockBottomSheetModel::submit()
{
    return runAttempt(QPointer<UnlockBottomSheetModel>(this), std::nullopt);
}

QCoro::QmlTask UnlockBottomSheetModel::biometricStart()
{
    return [](QPointer<UnlockBottomSheetModel> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        self->refresh();
        const OnboardingServices &services = OnboardingServices::current();
        CVAppState *state = services.appState();
        if (!state->isBiometricEnabled()
            || !walletsBiometricStatusCheck(state->walletsBiometricStatus(), state->currentWalletIndex()))
            co_return;
        self->m_passwordFocus->unfocus();
        std::optional<QString> stored =
            co_await pelko::services::readBiometricStorage(services.biometricStore, state->currentWalletIndex());
        if (!self) {
            wipe(stored);
            co_return;
        }
        self->m_storedBiometricPassword = std::move(stored);
        if (!self->m_storedBiometricPassword || self->m_storedBiometricPassword->isEmpty())
            co_return;
        co_await runAttempt(self, self->m_storedBiometricPassword);
    }(QPointer<UnlockBottomSheetModel>(this));
}

// One attempt with its outer steps: busy state, the sequence, then onUnlocked or the error state.
QCoro::Task<> UnlockBottomSheetModel::runAttempt(QPointer<UnlockBottomSheetModel> self,
                                                 std::optional<QString> biometricPassword)
{
    if (!self || self->m_isLoading || self->m_unlocked)
        co_return;
    const bool typed = !biometricPassword;
    // What was typed until now is judged here: a pending clear of the last verdict must not
    // erase the verdict of this attempt.
    CorvaneClock::instance()->cancel(self->m_debounce);
    self->setLoading(true);
    self->refresh();
    self->m_passwordFocus->unfocus();
    co_await self->btnActions(std::move(biometricPassword));
    if (!self)
        co_return; // the sequence closed the sheet (or it went): only a success gets this far
    self->setLoading(false);
    self->refresh();
    if (self->m_unlocked) {
        std::optional<QString> phrase = std::exchange(self->m_mnemonic, std::nullopt);
        UnlockedCallback callback = self->m_request.onUnlocked;
        corvane::async::AsyncResult<bool> outcome = self->m_request.outcome;
        self->m_answered = true;
        self->clearSecrets();
        if (callback && phrase)
            co_await callback(*phrase);
        wipe(phrase);
        outcome.setValue(true);
        co_return;
    }
    if (self->hasError() && typed) {
        QString typedText = self->m_passwordText->text();
        self->m_passwordText->setText(QString());
        pelko::services::wipeText(typedText);
        self->m_passwordFocus->requestFocus();
    }
    self->safeSetState();
}

QCoro::Task<> UnlockBottomSheetModel::btnActions(std::optional<QString> biometricPassword)
{
    QPointer<UnlockBottomSheetModel> self(this);
    m_failure.clear();
    QString password;
    if (biometricPassword && !biometricPassword->isEmpty()) {
        password = *biometricPassword;
    } else if (m_passwordText->text().isEmpty()) {
        m_hasError = true;
        m_emptyAttempt = true;
        co_return;
    } else {
        password = m_passwordText->text();
    }
    m_emptyAttempt = false;
    wipe(biometricPassword);
    const bool unlocked = co_await sequence(self, std::move(password), m_request.setTempMnemonic);
    if (!self)
        co_return;
    if (!unlocked) {
        wipe(m_password);
        wipe(m_mnemonic);
    }
}

// Owns what it needs: past the unlock's deadline it runs on without the sheet. Each failure is told
// where it happens, as in any refresh.
QCoro::Task<> UnlockBottomSheetModel::settle(QPointer<CVAppState> state, QString phrase, bool synchronise,
                                             Fiats initialFiat)
{
    struct Wiper { QString &p; ~Wiper() { pelko::services::wipeText(p); } } wiper{phrase};
    const OnboardingServices &services = OnboardingServices::current();
    // Past the deadline this step runs on its own: it acts for the wallet being unlocked only, and
    // ends at once when that wallet is locked, switched away from or disconnected.
    const pelko::services::WalletWork work(state, state->currentWallet());
    if (synchronise && state->currentWallet()->cloudSynchronized() && services.syncWalletConfigs) {
        // Handed over whole: the synchronisation wipes it when its wallet is left.
        auto sync = services.syncWalletConfigs(std::exchange(phrase, QString()));
        try {
            co_await std::move(sync);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Unlock: cloud sync failed:" << e.what();
            if (state && work.holds())
                flows::reportSyncFailure(e, DerivateModel::kSyncFailed);
        }
        if (!state)
            co_return;
    }
    pelko::services::wipeText(phrase);
    if (!work.holds())
        co_return;
    if (defaultFiatOf(state) != initialFiat) {
        co_await DerivateModel::reloadPrices(QStringLiteral("Unlock"));
        if (!state || !work.holds())
            co_return;
    }
    try {
        co_await WalletScreensServices::current().refreshBalances(state);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Unlock: balance refresh failed:" << e.what();
    }
}

// Static: the sheet may go while a step awaits; members are touched only through `self`.
QCoro::Task<bool> UnlockBottomSheetModel::sequence(QPointer<UnlockBottomSheetModel> self, QString password,
                                                   bool setTempMnemonic)
{
    struct Wiper { QString &p; ~Wiper() { pelko::services::wipeText(p); } } wiper{password};
    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    const int index = state->currentWalletIndex();
    self->m_password = password;

    bool verified = false;
    try {
        verified = co_await pelko::services::verifyPassword(state, password, index);
    } catch (const pelko::services::PasswordRecordError &e) {
        qWarning().noquote() << "Unlock: password records:" << e.what();
        if (self)
            self->m_failure = QString::fromUtf8(e.what()) + QStringLiteral(". No password can unlock this wallet until this is mended.");
        co_return false;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Unlock: the password records could not be read:" << e.what();
        if (self)
            self->m_failure = kUnreadableStore;
        co_return false;
    }
    if (!self)
        co_return false;
    if (!verified) {
        self->m_hasError = true;
        co_return false;
    }

    if (state->isBiometricEnabled() && !walletsBiometricStatusCheck(state->walletsBiometricStatus(), index)) {
        const bool written = co_await pelko::services::writeBiometricStorage(services.biometricStore, password, index);
        // Flagged only when stored: a refused or cancelled write is tried again at the next unlock.
        if (written) {
            QList<bool> flags = state->walletsBiometricStatus();
            state->setWalletsBiometricStatus(updateBiometricStatus(flags, index));
        }
    }

    std::optional<QString> phrase = co_await pelko::services::getMnemonicFromKeystore(state, password);
    if (!self) {
        wipe(phrase);
        co_return false;
    }
    if (!phrase || phrase->isEmpty()) {
        wipe(phrase);
        self->m_failure = kNoPhrase;
        co_return false;
    }
    self->m_mnemonic = phrase;
    struct PhraseWiper { std::optional<QString> &p; ~PhraseWiper() { wipe(p); } } phraseWiper{phrase};

    QList<ChainDataStructPtr> missing;
    try {
        missing = supportedChainsMissingInWallet(state->supportedChains(), state->currentWallet()->accounts());
    } catch (const std::exception &e) {
        qWarning().noquote() << "Unlock: the offered chains could not be compared:" << e.what();
    }
    self->m_missingChains = missing;

    if (!missing.isEmpty()) {
        DerivateJob job;
        job.words = phrase->split(QLatin1Char(' '));
        job.chains = missing;
        job.password = password;
        job.isUpdate = true;
        // A failed extension has been shown by the dialog and stored nothing; the wallet opens
        // with the accounts it has.
        co_await DerivateModel::buildWallet(std::move(job));
        if (!self)
            co_return false;
    }

    const Fiats initialFiat = defaultFiatOf(state);
    self->m_initialFiat = initialFiat;
    // A node or backend that never answers would hold the sheet for each request's own deadline;
    // past this one the wallet opens and the rest goes on as a background refresh.
    const bool synchronise = self->m_request.synchronise;
    try {
        co_await corvane::withClockTimeout(settle(state, *phrase, synchronise, initialFiat), kSettleDeadlineMs);
    } catch (const corvane::async::TimeoutError &) {
        qInfo().noquote() << "Unlock: synchronisation and balances go on in the background";
    }
    if (!self)
        co_return false;

    // The phrase reaches the state with the unlock itself, never from a sequence cut short.
    if (setTempMnemonic)
        state->setTempMnemonic(*phrase);
    state->setIsUnlocked(true);
    state->update();
    self->m_unlocked = true;
    if (auto *view = qobject_cast<QQuickItem *>(self->ownerView()))
        CVRouter::instance()->closeFor(view);
    co_return true;
}
