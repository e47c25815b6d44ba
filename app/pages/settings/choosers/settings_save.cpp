#include "pages/settings/choosers/settings_save.h"

#include "app_state.h"
#include "custom_code/actions/cloud_sync.h"
#include "pages/sync/sync_flows.h"

namespace settings {

CVAppState *choosersState()
{
    return SyncFlowServices::current().appState();
}

void changeCurrentSettings(CVAppState *state, const std::function<void(ConfigDataStruct &)> &change)
{
    // Each changed field is marked on the record with the change, so that whatever happens to the
    // synchronisation (off, failing, the app ended) the next one keeps the device's value.
    const auto changeAndMark = [&](WalletStruct &w) {
        const ConfigDataStruct before = *w.settings();
        w.updateSettings(change);
        pelko::services::markSettingsUnsynced(w, pelko::services::changedSettingsFields(before, *w.settings()));
    };
    state->updateCurrentWalletStruct(changeAndMark);
    const int at = state->currentWalletIndex();
    if (at >= 0 && at < state->wallets().size() && state->wallets().at(at) != state->currentWallet())
        state->updateWalletsAtIndex(at, [&](WalletStructPtr w) {
            changeAndMark(*w);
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
    // The change and its marks are stored before any synchronisation is tried.
    co_await flows::storeWalletList(state, QStringLiteral("Settings"));
    if (synchronise) {
        // The marked fields keep the device's values; every other field takes the copy's.
        co_return co_await flows::syncWalletInfo(message, false, false, flows::SyncFailureReport::KeptForLater);
    }
    if (!asked)
        co_await flows::askForSynchronization();
    co_return false;
}

} // namespace settings
