/*
 * Deletes the chosen parts of the current wallet's cloud copy after a confirmation and a password.
 * The getters read the wallet from the app state at each call, and a refresh on the state's change
 * signal makes the page read them again. The two boxes belong to the model: start() fills them
 * from the wallet and the toggles flip them. The deletion task passes through the dialog, the
 * unlock and the cloud call in that order, and any step can end it with the page left open.
 */
#include "pages/settings/delete_data_model.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/secret_text.h"
#include "pages/settings/settings_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_flows.h"

#include <QDebug>
#include <QScopeGuard>

namespace {

CVAppState *appState()
{
    return SettingsServices::current().appState();
}

// Gives null when the wallet list is empty, even if the state still holds a current wallet record,
// so callers test this pointer alone.
WalletStructPtr currentWallet()
{
    CVAppState *state = appState();
    return state->wallets().isEmpty() ? nullptr : state->currentWallet();
}

} // namespace

bool DeleteDataModel::hasWallet() const
{
    return currentWallet() != nullptr;
}

bool DeleteDataModel::cloudSynchronized() const
{
    const WalletStructPtr wallet = currentWallet();
    return wallet && wallet->cloudSynchronized();
}

bool DeleteDataModel::showsContactsRow() const
{
    const WalletStructPtr wallet = currentWallet();
    return wallet && wallet->syncContacts();
}

bool DeleteDataModel::showsConfigurationsRow() const
{
    const WalletStructPtr wallet = currentWallet();
    return wallet && wallet->syncConfigs();
}

QString DeleteDataModel::buttonCaption() const
{
    const WalletStructPtr wallet = currentWallet();
    if (wallet && !wallet->syncContacts() && !wallet->syncConfigs())
        return QStringLiteral("No data to delete");
    return QStringLiteral("Delete cloud data");
}

bool DeleteDataModel::buttonEnabled() const
{
    const WalletStructPtr wallet = currentWallet();
    // A wallet that synchronises neither part disables the button whatever the boxes say.
    // Otherwise one ticked box is enough. The test matches the one in buttonCaption(), and the two
    // must change together.
    if (wallet && !wallet->syncContacts() && !wallet->syncConfigs())
        return false;
    return m_deleteContacts || m_deleteConfigurations;
}

int DeleteDataModel::pageTopMargin() const
{
    return appState()->pageTopMargin();
}

void DeleteDataModel::initState(QObject *context)
{
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    m_connect1 = createModel<ConnectOrWalletInfoModel>(context, this);
    m_connect2 = createModel<ConnectOrWalletInfoModel>(context, this);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    // The wallet getters have no signal of their own; this refresh is what brings a wallet switch
    // or a changed flag to the page.
    connect(appState(), &CVAppState::changed, this, [this] {
        if (!isDisposed())
            refresh();
    });
    emit embeddedChanged();
}

void DeleteDataModel::dispose()
{
    // Cut before the child models are disposed, so that a state change can no longer refresh a
    // page being taken down.
    disconnect(appState(), nullptr, this, nullptr);
    disposeChildModels(m_sideMenuModel.data(), m_connect1.data(), m_connect2.data());
}

void DeleteDataModel::start()
{
    // Copied once rather than bound, so a later state change does not undo the user's ticks.
    // Without a wallet the boxes keep their values.
    if (const WalletStructPtr wallet = currentWallet()) {
        m_deleteContacts = wallet->syncContacts();
        m_deleteConfigurations = wallet->syncConfigs();
    }
    refresh();
}

void DeleteDataModel::toggleContacts()
{
    m_deleteContacts = !m_deleteContacts;
    refresh();
}

void DeleteDataModel::toggleConfigurations()
{
    m_deleteConfigurations = !m_deleteConfigurations;
    refresh();
}

QCoro::QmlTask DeleteDataModel::deleteData()
{
    return deleteDataTask();
}

QCoro::Task<> DeleteDataModel::deleteDataTask()
{
    QPointer<DeleteDataModel> self(this);
    // A second press while a deletion is running ends here, and so does a call made with the
    // button disabled.
    if (m_busy || !buttonEnabled())
        co_return;
    m_busy = true;
    // Runs on every way out of the coroutine, early returns included. It goes through the guarded
    // pointer because the page may be destroyed during a wait.
    auto idle = qScopeGuard([self] {
        if (self)
            self->m_busy = false;
    });
    // Taken now: the boxes may change while the dialogs are open, the deletion is what was asked.
    const bool configs = m_deleteConfigurations;
    const bool contacts = m_deleteContacts;

    const std::optional<bool> answer =
        co_await settings::confirm(QStringLiteral("Delete data"), QStringLiteral("Are you sure that you want to delete your data?"),
                                   QStringLiteral("Cancel"), QStringLiteral("Confirm"));
    if (!self)
        co_return;
    // The answer has three outcomes: true and an empty optional both differ from false and end the
    // task below, so a dialog left without an answer deletes nothing. Just false goes on to the
    // password.
    m_confirmAnswer = answer;
    refresh();
    // The brand button reads "Cancel": only the other one goes on.
    if (answer != false)
        co_return;

    CVAppState *state = appState();
    // The phrase lives in the state only between the password and the deletion, on every path.
    auto clear = qScopeGuard([state] { state->clearTempMnemonic(); });
    co_await flows::unlockOrConfAndSetTempMnemonic(QStringLiteral("Delete data"),
                                                   QStringLiteral("Confirm your password to delete your data."), true);
    // The unlock's outcome is read from the state: an empty phrase means it gave none, and nothing
    // is sent.
    if (state->tempMnemonic().isEmpty()) {
        showErrorToast(QStringLiteral("Couldn't sync contacts"));
        if (self)
            self->refresh();
        co_return;
    }
    // Taken out of the state before the cloud call, so the phrase does not stay there during the
    // wait.
    QString phrase = state->tempMnemonic();
    state->clearTempMnemonic();
    // The settings flag goes before the contacts flag. Both are plain bools, so swapping them
    // would compile and delete the other part.
    const pelko::services::CloudSyncResult result = co_await pelko::services::syncWalletConfigs(
        state, phrase, false, configs, contacts, false, SettingsServices::current().backend);
    // Wiped before the status is looked at, so the success and failure paths below both run
    // without it.
    pelko::services::wipeText(phrase);

    using Status = pelko::services::CloudSyncResult::Status;
    // WalletChanged is logged and keeps the page open like other failures, but shows no toast.
    if (result.status != Status::Synced) {
        // The wallet keeps its flags; the user can try again from here.
        qWarning().noquote() << "Deleting the cloud data failed:" << result.message;
        // The cause may be the backend's own text: it stays in the log.
        if (result.status != Status::WalletChanged)
            showErrorToast(QStringLiteral("Couldn't delete cloud data"));
        if (self)
            self->refresh();
        co_return;
    }
    // Measured after the dialogs, as the window may have been resized: 767 goes to Home, 768 to
    // HomeDesktop.
    const bool wide = SettingsServices::current().currentWindowWidth() > 767;
    CVRouter::instance()->goNamed(wide ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"));
}

QCoro::QmlTask DeleteDataModel::connectWallet()
{
    // The page may close while the sheet is open, so the refresh afterwards depends on the guarded
    // pointer.
    return [](QPointer<DeleteDataModel> self) -> QCoro::Task<> {
        co_await CVPending::wait(walletentry::openScreen(walletentry::kWalletsSheet, {}, true));
        if (self)
            self->safeSetState();
    }(QPointer<DeleteDataModel>(this));
}
