#include "pages/settings/choosers/settings_save.h"

#include "app_state.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/contacts/contact_flows.h"

namespace settings {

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
    const bool stored = co_await flows::storeWalletList(state, QStringLiteral("Settings"));
    if (stored && keptForLater)
        ToastOverlayModel::instance()->showMessage(flows::kSyncLaterText);
    co_return false;
}

} // namespace settings
