#include "pages/sync/sync_flows.h"

#include "app_state.h"
#include "backend/supabase/database/table.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_work.h"
#include "pages/home/home_services.h"
#include "pages/send/app_swap_ui.h"
#include "pages/wallets/wallet_flows.h"

#include <QDebug>
#include <QScopeGuard>

#include <stdexcept>

SyncFlowServices &SyncFlowServices::current()
{
    static SyncFlowServices services;
    return services;
}

CVAppState *SyncFlowServices::appState() const
{
    // The homes' state when unset, so that the screens and these flows work on one state.
    return state ? state : HomeServices::current().appState();
}

namespace {

SyncFlowServices &services()
{
    return SyncFlowServices::current();
}

struct FailureEpisode
{
    bool shown = false;
    int atSyncCount = 0;
};

FailureEpisode &failureEpisode()
{
    static FailureEpisode episode;
    return episode;
}

// A failure that waiting does not mend (an owner conflict, a copy this wallet cannot read), told
// until a synchronisation succeeds: telling it again adds nothing.
FailureEpisode &ownerConflict()
{
    static FailureEpisode told;
    return told;
}
FailureEpisode &unreadableCopy()
{
    static FailureEpisode told;
    return told;
}

// `forGood`: nothing the user does on this device mends it (an owner conflict), so an outage
// after it is not news: the episode's line ("later") would not be true. A copy that cannot be
// read may still be replaced, and an outage after it is told as any other.
void reportLasting(FailureEpisode &told, const QString &text, bool always, bool forGood)
{
    const bool again = told.shown && told.atSyncCount == pelko::services::successfulSyncCount();
    told = {true, pelko::services::successfulSyncCount()};
    if (forGood)
        flows::firstFailureOfEpisode();
    if (always || !again)
        showErrorToast(text);
}

QString bitcoinAddress(const WalletStructPtr &wallet)
{
    if (!wallet)
        return {};
    for (const auto &account : wallet->accounts())
        if (account && account->chain() == Chains::Bitcoin)
            return account->address();
    return {};
}

QCoro::Task<QList<CloudRowFlags>> readCloudRows(QString walletId)
{
    if (services().readCloudRows)
        co_return co_await services().readCloudRows(walletId);
    const WalletConfigsTable table;
    auto select = table.queryRows([walletId](PostgrestFilterBuilder q) { return q.eq(QStringLiteral("id"), walletId); },
                                  services().backend);
    const QList<WalletConfigsRow> rows = co_await std::move(select);
    QList<CloudRowFlags> out;
    for (const WalletConfigsRow &row : rows) {
        // A flag never set was never used to delete anything.
        out.append({row.getField<bool>(QStringLiteral("ignore_contacts")).value_or(false),
                    row.getField<bool>(QStringLiteral("ignore_configs")).value_or(false)});
    }
    co_return out;
}

QCoro::Task<> showInfo(QString title, QString text)
{
    if (services().showInfoDialog)
        co_return co_await services().showInfoDialog(title, text);
    co_await appSwapUi().showInfoDialog(title, text);
}

QCoro::Task<std::optional<bool>> showConfirm(QString title, QString text, QString yes, QString no)
{
    if (services().showConfirmDialog)
        co_return co_await services().showConfirmDialog(title, text, yes, no);
    co_return co_await appSwapUi().showConfirmDialog(title, text, yes, no);
}

} // namespace

namespace flows {

QCoro::Task<> askForSynchronization()
{
    CVAppState *state = services().appState();
    const WalletStructPtr wallet = state->currentWallet();
    if (!wallet)
        co_return;

    bool deleted = false;
    QString readError, told;
    try {
        const QString address = bitcoinAddress(wallet);
        // Every wallet without one would share the row of the empty text's hash.
        if (address.isEmpty())
            throw std::runtime_error("The wallet has no Bitcoin account");
        const QString walletId = pelko::services::hashAddressAsWalletId(address);
        const QList<CloudRowFlags> rows = co_await readCloudRows(walletId);
        deleted = !rows.isEmpty() && rows.first().ignoreContacts && rows.first().ignoreConfigs;
    } catch (const std::exception &e) {
        readError = QString::fromUtf8(e.what());
        told = statusReadFailureText(e);
    }
    if (!readError.isEmpty()) {
        // Not marked as asked: the question comes again once the backend answers. Told once per
        // outage, as the synchronisations of the changes made meanwhile are.
        qWarning().noquote() << "Cloud copy status unreadable:" << readError;
        if (firstFailureOfEpisode())
            showErrorToast(told);
        co_return;
    }
    // The answer belongs to the wallet it was read for.
    if (state->currentWallet() != wallet)
        co_return;

    bool activate = false;
    if (deleted) {
        const std::optional<bool> answer = co_await showConfirm(
            QStringLiteral("Data deleted"),
            QStringLiteral("Looks like you've previously deleted your data from the cloud, would you like to re-enable cloud syncing."),
            QStringLiteral("Yes"), QStringLiteral("No"));
        activate = answer.value_or(false);
    } else {
        co_await showInfo(QStringLiteral("Data synchronization"),
                          QStringLiteral("Your contacts and configurations are stored encrypted so that you can use them "
                                         "across multiple devices. You can turn this off on settings."));
    }
    if (state->currentWallet() != wallet)
        co_return;

    const int index = state->wallets().indexOf(wallet);
    if (index < 0)
        co_return;
    state->update([&] {
        state->updateWalletsAtIndex(index, [activate](WalletStructPtr w) {
            w->setHasBeenAskedToSync(true);
            if (activate) {
                // Stored before the synchronisation, so that a password not given or a failure
                // does not lose the answer: the next synchronisation takes the copy up again.
                w->setCloudSynchronized(true);
                w->setSyncActivationPending(true);
            }
            return w;
        });
    });
    const bool stored = co_await storeWalletList(state, QStringLiteral("Wallet list"));
    if (!stored)
        co_return;

    if (state->currentWallet() == wallet && wallet->cloudSynchronized())
        co_await syncWalletInfo(QStringLiteral("Confirm your password to synchronize your wallet."), false, activate);
}

QCoro::Task<bool> storeWalletList(CVAppState *state, QString what)
{
    QString error;
    try {
        const QList<WalletStructPtr> copy = state->wallets();
        if (services().storeWallets)
            co_await services().storeWallets(copy);
        else
            co_await pelko::services::setWallets(state, copy);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        co_return true;
    qWarning().noquote() << what << "not stored:" << error;
    showErrorToast(error);
    co_return false;
}

QCoro::Task<bool> syncWalletInfo(QString description, bool keepLocalConfig, bool activate, SyncFailureReport report)
{
    CVAppState *state = services().appState();
    // The wallet whose change asks for this synchronisation: the run acts for it alone.
    const WalletStructPtr wallet = state->currentWallet();
    // The phrase lives in the state only while this flow needs it, whatever happens below.
    auto clear = qScopeGuard([state] { state->clearTempMnemonic(); });
    const QString button = QStringLiteral("Sync");
    if (services().askForPhrase)
        co_await services().askForPhrase(button, description);
    else
        co_await flows::unlockOrConfAndSetTempMnemonic(button, description, true);
    // An unlock sheet left without a phrase is told here alone: the sheet adds no line of its own.
    if (state->tempMnemonic().isEmpty()) {
        if (report == SyncFailureReport::ErrorToast)
            showErrorToast(kSyncFailedText);
        else
            reportKeptForLater();
        co_return false;
    }
    QString phrase = state->tempMnemonic();
    state->clearTempMnemonic();
    // The phrase was given for the wallet current now: another than the one asked for has nothing
    // to synchronise here.
    if (state->currentWallet() != wallet) {
        pelko::services::wipeText(phrase);
        co_return false;
    }
    pelko::services::CloudSyncResult result;
    if (services().syncWalletConfigs)
        result = co_await services().syncWalletConfigs(phrase, keepLocalConfig, activate);
    else
        result = co_await pelko::services::syncWalletConfigs(state, wallet, std::exchange(phrase, QString()), keepLocalConfig,
                                                             false, false, activate, services().backend);
    pelko::services::wipeText(phrase);
    if (result.status == pelko::services::CloudSyncResult::Status::Synced) {
        endFailureEpisode();
        co_return true;
    }
    reportSyncFailure(result, report);
    co_return false;
}

QString statusReadFailureText(const std::exception &error)
{
    return dynamic_cast<const SupabaseError *>(&error) ? kSyncFailedText : QString::fromUtf8(error.what());
}

void reportSyncFailure(const pelko::services::CloudSyncResult &result, SyncFailureReport report)
{
    using Status = pelko::services::CloudSyncResult::Status;
    switch (result.status) {
    case Status::Synced:
    // A synchronisation for a wallet that has gone concerns no one on screen.
    case Status::WalletChanged: return;
    case Status::OwnerConflict:
        reportLasting(ownerConflict(), kOwnerConflictText, report == SyncFailureReport::ErrorToast, true);
        return;
    case Status::Unreadable:
        reportLasting(unreadableCopy(), kUnreadableCopyText, report == SyncFailureReport::ErrorToast, false);
        return;
    case Status::Failed: break;
    }
    // The cause (logged by the synchronisation) may be the backend's own text: not the user's.
    if (report == SyncFailureReport::ErrorToast)
        showErrorToast(kSyncFailedText);
    else
        reportKeptForLater();
}

void reportSyncFailure(const std::exception &error, const QString &text)
{
    using Status = pelko::services::CloudSyncResult::Status;
    const auto *failure = dynamic_cast<const pelko::services::CloudSyncFailure *>(&error);
    if (failure && failure->status() == Status::OwnerConflict)
        reportLasting(ownerConflict(), kOwnerConflictText, false, true);
    else if (failure && failure->status() == Status::Unreadable)
        reportLasting(unreadableCopy(), kUnreadableCopyText, false, false);
    else if (firstFailureOfEpisode())
        showErrorToast(text);
}

bool firstFailureOfEpisode()
{
    // A synchronisation that succeeded since the last line began a new episode.
    if (failureEpisode().shown && failureEpisode().atSyncCount == pelko::services::successfulSyncCount())
        return false;
    failureEpisode() = {true, pelko::services::successfulSyncCount()};
    return true;
}

void reportKeptForLater()
{
    if (firstFailureOfEpisode())
        ToastOverlayModel::instance()->showMessage(kSyncLaterText);
}

QString keptStoredPartsText(const QList<KeptStoredParts> &wallets)
{
    QStringList items;
    bool syncChoice = false, syncRecord = false;
    for (const KeptStoredParts &wallet : wallets) {
        QStringList parts = wallet.parts;
        syncChoice = syncChoice || parts.contains(QStringLiteral("the sync choice"));
        syncRecord = syncRecord || parts.contains(QStringLiteral("the sync record"));
        const QString last = parts.takeLast();
        const QString named = parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
        items.append(QStringLiteral("%1 of %2").arg(named, wallet.wallet));
    }
    QString text = QStringLiteral("Some stored data could not be read: %1. It is kept on this device as it was stored "
                                  "and is never written over; everything else works as usual.")
                       .arg(items.join(QStringLiteral("; ")));
    if (syncChoice)
        text += QStringLiteral(" Cloud sync stays off for a wallet whose sync choice could not be read until you "
                               "choose again.");
    if (syncRecord)
        text += QStringLiteral(" The contacts and settings of a wallet whose sync record could not be read are kept as "
                               "on this device and will be sent at the next synchronisation.");
    return text;
}

QCoro::Task<> reportKeptStoredParts(CVAppState *state)
{
    QList<KeptStoredParts> untold;
    bool changed = false;
    const QList<WalletStructPtr> wallets = state->wallets();
    for (qsizetype i = 0; i < wallets.size(); ++i) {
        const WalletStructPtr &wallet = wallets.at(i);
        if (!wallet)
            continue;
        const QStringList parts = wallet->unreadableParts(), told = wallet->toldUnreadableParts();
        QStringList news;
        for (const QString &part : parts)
            if (!told.contains(part))
                news.append(part);
        if (!news.isEmpty())
            untold.append({wallet->hasAlias() ? QStringLiteral("the wallet \"%1\"").arg(wallet->alias())
                                              : QStringLiteral("the wallet number %1").arg(i + 1),
                           news});
        if (told != parts) {
            // A part that reads again is told again should it ever fail once more.
            wallet->setToldUnreadableParts(parts.isEmpty() ? std::nullopt : std::optional(parts));
            changed = true;
        }
    }
    if (!untold.isEmpty()) {
        const QString text = keptStoredPartsText(untold);
        qWarning().noquote() << text;
        showErrorToast(QStringLiteral("Stored data kept"), text, 12);
    }
    if (!changed)
        co_return;
    try {
        co_await pelko::services::setWallets(state, state->wallets());
    } catch (const std::exception &e) {
        qWarning().noquote() << "What was told of the stored data was not stored:" << e.what();
    }
}

void endFailureEpisode()
{
    failureEpisode().shown = false;
    ownerConflict().shown = false;
    unreadableCopy().shown = false;
}

} // namespace flows
