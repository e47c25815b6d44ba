#include "pages/settings/choosers/settings_save.h"

#include "app_state.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/contacts/contact_flows.h"

#include <QDebug>

namespace settings {

namespace {

QCoro::Task<bool> storeWalletList(CVAppState *state)
{
    QString error;
    try {
        const QList<WalletStructPtr> copy = state->wallets();
        auto &hooks = ContactFlowServices::current();
        if (hooks.storeWallets)
            co_await hooks.storeWallets(copy);
        else
            co_await pelko::services::setWallets(state, copy);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        co_return true;
    qWarning().noquote() << "Settings not stored:" << error;
    showErrorToast(error);
    co_return false;
}

} // namespace

CVAppState *choosersState()
{
    return ContactFlowServices::current().appState();
}

void changeCurrentSettings(CVAppState *state, const std::function<void(ConfigDataStruct &)> &change)
{
    state->updateCurrentWalletStruct([&](WalletStruct &w) { w.updateSettings(change); });
    const int at = state->currentWalletIndex();
    if (at >= 0 && at < state->wallets().size() && state->wallets().at(at) != state->currentWallet())
        state->updateWalletsAtIndex(at, [&](WalletStructPtr w) {
            w->updateSettings(change);
            return w;
        });
}

QCoro::Task<bool> saveSettingsChange(QString message)
{
    CVAppState *state = choosersState();
    const WalletStructPtr wallet = state->currentWallet();
    if (state->wallets().isEmpty() || !wallet)
        co_return false;
    // Read once: the dialogs below do not change the road taken.
    const bool synchronise = wallet->cloudSynchronized() && wallet->syncConfigs();
    const bool asked = wallet->hasBeenAskedToSync();
    bool keptForLater = false;
    if (synchronise) {
        const bool synced = co_await flows::syncWalletInfo(message, true);
        if (synced)
            co_return true;
        // Kept on the device; without the mark the next synchronisation (the unlock's) would
        // take the older settings of the cloud copy over it.
        wallet->setUnsyncedSettings(true);
        keptForLater = true;
    } else if (!asked) {
        co_await flows::askForSynchronization();
    }
    const bool stored = co_await storeWalletList(state);
    if (stored && keptForLater)
        ToastOverlayModel::instance()->showMessage(flows::kSyncLaterText);
    co_return false;
}

} // namespace settings
