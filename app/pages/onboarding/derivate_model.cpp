/*
 * Builds a new wallet, or adds accounts to the current one, behind a progress dialog.
 * buildWallet() parks the job in a process-wide table and gives the dialog only its number;
 * start() takes the job out by that number, derives the accounts, stores them and answers with a
 * map of "built" and, after a failure, "error". The table and its counter have no lock, so the
 * calls belong on one thread.
 */
#include "pages/onboarding/derivate_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/timer/clock_delay.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/sync/sync_flows.h"

#include <QDebug>
#include <QHash>
#include <QPointer>

namespace {
QHash<int, DerivateJob> &jobs()
{
    static QHash<int, DerivateJob> j;
    return j;
}
// Numbers only go up, so a late dropJob() for a finished job cannot hit a newer one.
int g_nextJob = 1;

// Clears the onboarding's transient password; the state's copy is the only one outside a job.
void clearTempPassword(CVAppState *state)
{
    // QString copies share one buffer, so the state lets go of its copy before the wipe: writing
    // to a string that is still shared would detach it and overwrite only the new copy.
    QString pw = state->tempPassword();
    state->setTempPassword(QString());
    pelko::services::wipeText(pw);
}
} // namespace

void DerivateJob::wipe()
{
    for (QString &w : words)
        pelko::services::wipeText(w);
    words.clear();
    if (password)
        pelko::services::wipeText(*password);
    password.reset();
}

DerivateModel::~DerivateModel() = default;

int DerivateModel::submitJob(DerivateJob job)
{
    const int id = g_nextJob++;
    jobs().insert(id, std::move(job));
    return id;
}

void DerivateModel::dropJob(int id)
{
    // A missing entry is normal: once runJob() has taken the job out, the wiping is done there.
    auto it = jobs().find(id);
    if (it == jobs().end())
        return;
    it->wipe();
    jobs().erase(it);
}

bool DerivateModel::isUpdateJob(int jobId) const
{
    // The table can answer only until the sequence starts, because runJob() removes the entry;
    // after that the flag copied into the model answers. An unknown number reads as "not an
    // update".
    if (m_started)
        return m_isUpdate;
    const auto it = jobs().constFind(jobId);
    return it != jobs().cend() && it->isUpdate;
}

QCoro::Task<bool> DerivateModel::buildWallet(DerivateJob job)
{
    const int id = submitJob(std::move(job));
    CVPending *pending = CVRouter::instance()->showDialog(
        cvQmlUrl(QStringLiteral("pages/onboarding/DerivateWidget.qml")), {{QStringLiteral("jobId"), id}}, false);
    const std::optional<QVariant> result = co_await CVPending::wait(pending);
    dropJob(id); // when the dialog went before it took the job
    // A dialog that closes without a result gives an empty map: not built, and with no error text
    // no message is shown.
    const QVariantMap answer = result ? result->toMap() : QVariantMap{};
    if (answer.value(QStringLiteral("built")).toBool())
        co_return true;
    const QString error = answer.value(QStringLiteral("error")).toString();
    if (!error.isEmpty()) {
        CVPending *info = showInfoDialog(QStringLiteral("Error"), error);
        co_await CVPending::wait(info);
    }
    co_return false;
}

QCoro::QmlTask DerivateModel::start(int jobId)
{
    return run(jobId);
}

QCoro::Task<QVariantMap> DerivateModel::run(int jobId)
{
    // One run per model: a second call answers "not built" at once and leaves the job table alone.
    if (m_started)
        co_return QVariantMap{{QStringLiteral("built"), false}};
    m_started = true;
    co_return co_await runJob(QPointer<DerivateModel>(this), jobId);
}

// Static: the dialog (and this model) may go while the sequence awaits; members are touched only
// through `self`.
QCoro::Task<QVariantMap> DerivateModel::runJob(QPointer<DerivateModel> self, int jobId)
{
    auto it = jobs().find(jobId);
    if (it == jobs().end())
        co_return QVariantMap{{QStringLiteral("built"), false}};
    // Taken out before the first await, so the sequence owns the job: if the dialog closes early,
    // the dropJob() in buildWallet() finds nothing and cannot remove the words while they are in
    // use.
    DerivateJob job = std::move(*it);
    jobs().erase(it);
    // Wipes the job on every way out, exceptions included. Declared after `job`, it is destroyed
    // first, while the job still exists.
    struct Wiper { DerivateJob &j; ~Wiper() { j.wipe(); } } wiper{job};

    const OnboardingServices &services = OnboardingServices::current();
    CVAppState *state = services.appState();
    // `self` needs no check yet, since nothing has suspended since run() made it from a live
    // model.
    self->m_isUpdate = job.isUpdate;
    self->refresh();

    state->setFiatTotal(0);
    self->m_chainsToDerive = job.isUpdate ? job.chains : state->supportedChains();

    // The network is not needed to build a wallet: a failed price refresh is shown, no more.
    co_await reloadPrices(QStringLiteral("Wallet building"));
    co_await corvane::delay(1000);

    QString error;
    const bool ok = co_await deriveAndStore(self, job, &error);
    // Runs before the result is looked at, so a failed build clears the password too.
    clearTempPassword(state);
    if (!ok) {
        co_return QVariantMap{{QStringLiteral("built"), false}, {QStringLiteral("error"), error}};
    }

    if (state->biometricsCheckFlag())
        state->setIsBiometricEnabled(true);
    else
        state->setIsBiometricEnabled(state->isBiometricEnabled());
    state->setBiometricsCheckFlag(false);
    state->setIsUnlocked(true);

    // The wallet is already stored here, so a failed sync is reported but the answer stays
    // "built".
    if (services.syncWalletConfigs) {
        try {
            co_await services.syncWalletConfigs(job.words.join(QLatin1Char(' ')));
        } catch (const std::exception &e) {
            qWarning().noquote() << "Wallet building: cloud sync failed:" << e.what();
            flows::reportSyncFailure(e, kSyncFailed);
        }
    }
    state->update();
    co_return QVariantMap{{QStringLiteral("built"), true}};
}

// Catches standard exceptions itself, so wallet building goes on with the prices it has.
QCoro::Task<> DerivateModel::reloadPrices(QString context)
{
    const OnboardingServices &services = OnboardingServices::current();
    QPointer<CVAppState> state(services.appState());
    bool failed = false;
    try {
        const QList<ChainDataStructPtr> chains = state->supportedChains();
        if (services.getFiatPrice)
            co_await services.getFiatPrice(chains);
        else
            co_await pelko::getFiatPrice(chains);
    } catch (const std::exception &e) {
        qWarning().noquote() << context + QStringLiteral(": price refresh failed:") << e.what();
        failed = true;
    }
    // Success is passed on as well, because it ends the failure episode and lets a later failure
    // show again. The state may have been destroyed during the request, hence the check.
    if (state && pelko::services::pricesFailureBegins(state, failed))
        showErrorToast(QStringLiteral("Error"), kPricesFailed);
}

// An update derives one account per chain and appends them to the current wallet; otherwise a
// whole wallet is derived and stored under the job's password. On failure `error` gets a fixed
// text for the user, while the exception's own text goes to the log. `job` and `error` are not
// copied, so the caller must keep both alive until the task ends.
QCoro::Task<bool> DerivateModel::deriveAndStore(QPointer<DerivateModel> self, const DerivateJob &job, QString *error)
{
    CVAppState *state = OnboardingServices::current().appState();
    QString phrase = job.words.join(QLatin1Char(' '));
    // The joined phrase is a further copy of the words that DerivateJob::wipe() does not reach, so
    // it has its own guard.
    struct PhraseWiper { QString &p; ~PhraseWiper() { pelko::services::wipeText(p); } } phraseWiper{phrase};

    if (job.isUpdate) {
        try {
            QList<AccountStructPtr> added;
            // Accounts are only collected here: with three chains and a failure at the third, the
            // two already derived never join the wallet. The model's index counts finished chains,
            // so it is 1 after job.chains[0].
            for (int i = 0; i < job.chains.size(); ++i) {
                AccountStructPtr account = co_await pelko::services::importSingleDataFromMnemonic(state, phrase, job.chains[i]);
                added.append(account);
                if (self) {
                    self->m_chainIndex = i + 1;
                    self->m_lastAccount = account;
                    self->m_newAccounts = added;
                }
            }
            // Read after the derivations, since the index or the list may have changed during
            // those awaits.
            const int index = state->currentWalletIndex();
            if (index < 0 || index >= state->wallets().size())
                throw std::runtime_error("no current wallet");
            // The current wallet and its list entry are one object; the accounts go into memory
            // before the write, so a save issued meanwhile (a refresh) carries them too.
            const WalletStructPtr target = state->currentWallet();
            state->updateWalletsAtIndex(index, [&](WalletStructPtr) { return target; });
            // Taken before the change: this list is what the undo puts back if the save fails.
            const QList<AccountStructPtr> before = target->accounts();
            const int writesBefore = state->walletListWrites();
            target->setAccounts(before + added);
            std::exception_ptr failure;
            try {
                co_await state->saveWallets();
            } catch (...) {
                // C++ does not allow co_await inside a catch handler, so the exception is kept and
                // the undo, which awaits, runs after it.
                failure = std::current_exception();
            }
            if (failure) {
                target->setAccounts(before);
                co_await pelko::services::saveWalletsAfterUndo(state, writesBefore);
                // Lands in the outer catch, which logs it and sets the user's text.
                std::rethrow_exception(failure);
            }
        } catch (const std::exception &e) {
            qWarning().noquote() << "Wallet building: adding accounts failed:" << e.what();
            *error = kUpdateFailed;
            co_return false;
        }
        co_return true;
    }

    // Only a new wallet needs the password; checking it first avoids deriving accounts that could
    // not be stored.
    if (!job.password || job.password->isEmpty()) {
        *error = kNoPassword;
        co_return false;
    }
    QList<AccountStructPtr> accounts;
    try {
        accounts = co_await pelko::services::importWalletFromMnemonic(state, phrase);
        if (self) {
            self->m_derivedAccounts = accounts;
            self->m_newAccounts = accounts;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "Wallet building: deriving the accounts failed:" << e.what();
        *error = kDeriveFailed;
        co_return false;
    }
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAlias(job.alias).setAccounts(accounts).setCreatedAt(QDateTime::currentDateTime());
    try {
        co_await pelko::services::addWallet(state, wallet, *job.password, phrase);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Wallet building: storing the wallet failed:" << e.what();
        *error = kStoreFailed;
        co_return false;
    }
    // Set only after the wallet is stored. A stop between the two leaves a list without the flag,
    // which StateLoadServices::loadWallets() sets when it finds wallets.
    state->setHasSetupWallet(true);
    co_return true;
}
