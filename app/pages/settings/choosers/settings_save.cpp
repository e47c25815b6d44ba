#include "pages/settings/choosers/settings_save.h"

#include "app_state.h"
#include "custom_code/actions/cloud_sync.h"
#include "custom_code/actions/wallet_list.h"
#include "custom_code/actions/wallet_work.h"
#include "pages/sync/sync_flows.h"

namespace settings {

CVAppState *choosersState()
{
    return SyncFlowServices::current().appState();
}

void SettingsChange::undo() const
{
    using namespace pelko::services;
    for (const Made &m : made) {
        QStringList marks = settingsMarks(*m.wallet);
        bool whole = true;
        m.wallet->updateSettings([&](ConfigDataStruct &now) {
            for (const QString &mark : m.marks) {
                // Changed again since: that later change is not this one's to take back.
                if (!sameSettingsMark(now, m.after, mark)) {
                    whole = false;
                    continue;
                }
                copySettingsMark(m.before, now, mark);
                if (!m.marksHeld.contains(mark))
                    marks.removeAll(mark);
                else if (!marks.contains(mark))
                    marks.append(mark);  // the change had lifted it
            }
        });
        m.wallet->setUnsyncedSettingsFields(marks.isEmpty() ? std::nullopt : std::optional(marks));
        m.wallet->setUnsyncedSettings(marks.isEmpty() ? std::nullopt : std::optional(true));
        if (whole) {
            // Nothing changed since: the record goes back to what was stored, texts that did not
            // read included, so the next write stores them as they were.
            m.wallet->setUnsyncedSettingsBase(m.baseBefore, m.baseMarksBefore);
            pelko::services::restoreKeptTexts(*m.wallet, m.recordBefore);
        }
    }
}

SettingsChange changeCurrentSettings(CVAppState *state, const std::function<void(ConfigDataStruct &)> &change)
{
    SettingsChange out;
    out.writesBefore = state->walletListWrites();
    // Each changed field is marked on the record with the change, so that whatever happens to the
    // synchronisation (off, failing, the app ended) the next one keeps the device's value.
    // A mark set here remembers the value before it, the one the copy held last as far as this
    // device knows; a change back to it lifts the mark, so a net change of nothing sends nothing
    // over another device's later choice.
    const auto changeAndMark = [&](const WalletStructPtr &w) {
        using namespace pelko::services;
        SettingsChange::Made made{w, *w->settings(), {}, {}, settingsMarks(*w), w->unsyncedSettingsBase(),
                                  w->unsyncedSettingsBaseMarks(), *w};
        w->updateSettings(change);
        made.after = *w->settings();
        made.marks = changedSettingsFields(made.before, made.after);
        ConfigDataStruct base = w->unsyncedSettingsBase() ? *w->unsyncedSettingsBase() : ConfigDataStruct();
        QStringList baseMarks = w->unsyncedSettingsBaseMarks();
        for (const QString &mark : std::as_const(made.marks)) {
            if (!made.marksHeld.contains(mark) && !baseMarks.contains(mark)) {
                copySettingsMark(made.before, base, mark);
                baseMarks.append(mark);
            }
        }
        markSettingsUnsynced(*w, made.marks);
        w->setUnsyncedSettingsBase(std::make_shared<ConfigDataStruct>(base), baseMarks);
        QStringList marks = settingsMarks(*w);
        const qsizetype held = marks.size();
        // An upload whose answer never came may have put the changed value in the copy: its
        // marks stay until it is settled.
        for (const QString &mark : std::as_const(made.marks))
            if (baseMarks.contains(mark) && sameSettingsMark(made.after, base, mark)
                && !(w->hasSentSettings() && w->sentSettingsMarks().contains(mark)))
                marks.removeAll(mark);
        if (marks.size() != held) {
            w->setUnsyncedSettingsFields(marks.isEmpty() ? std::nullopt : std::optional(marks));
            w->setUnsyncedSettings(marks.isEmpty() ? std::nullopt : std::optional(true));
        }
        out.made.append(made);
    };
    changeAndMark(state->currentWallet());
    const int at = state->currentWalletIndex();
    if (at >= 0 && at < state->wallets().size() && state->wallets().at(at) != state->currentWallet())
        changeAndMark(state->wallets().at(at));
    return out;
}

QCoro::Task<SaveOutcome> saveSettingsChange(QString message, SettingsChange change)
{
    CVAppState *state = choosersState();
    const WalletStructPtr wallet = state->currentWallet();
    if (state->wallets().isEmpty() || !wallet)
        co_return SaveOutcome::NoWallet;
    // Read once: the dialogs below do not change the road taken.
    const bool synchronise = wallet->cloudSynchronized() && wallet->syncConfigs();
    const bool asked = wallet->hasBeenAskedToSync();
    // The change and its marks are stored before any synchronisation is tried.
    const bool stored = co_await flows::storeWalletList(state, QStringLiteral("Settings"));
    if (!stored) {
        // Shown as an error by the store; what the device does not hold is not shown either, and
        // nothing says it was kept.
        state->update([&] { change.undo(); });
        co_await pelko::services::saveWalletsAfterUndo(state, change.writesBefore);
        co_return SaveOutcome::NotStored;
    }
    if (synchronise) {
        // The marked fields keep the device's values; every other field takes the copy's.
        const bool synced =
            co_await flows::syncWalletInfo(message, false, false, flows::SyncFailureReport::KeptForLater);
        co_return synced ? SaveOutcome::Synchronised : SaveOutcome::Stored;
    }
    if (!asked)
        co_await flows::askForSynchronization();
    co_return SaveOutcome::Stored;
}

} // namespace settings
