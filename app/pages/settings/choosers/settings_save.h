#pragma once
// The one rule that saves a change of a wallet setting (fiat currency, default assets, shown
// assets) after the chooser has made it in memory: synchronise the wallet's cloud copy, or store the
// wallet list on the device, asking once about the cloud copy first.

#include "backend/schema/structs/config_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CVAppState;

namespace settings {

// The state the choosers work on: the one the contact and settings flows use.
CVAppState *choosersState();

// A settings change made in memory, with what it replaced, so that it can be taken back when the
// device cannot store it.
struct SettingsChange
{
    // Takes the change back on each wallet record it was made on: every field (or shown asset) it
    // changed that still holds the changed value returns to its former one, and loses the unsynced
    // mark the change gave it. A change taken back whole leaves the record as it was stored before
    // it, kept texts included.
    void undo() const;

    struct Made
    {
        WalletStructPtr wallet;
        ConfigDataStruct before, after;
        QStringList marks;      // the marks the change set (changedSettingsFields)
        QStringList marksHeld;  // the marks the wallet held before
        // What else the change replaced: the base of the marks, and the record as it was (for
        // the stored texts kept for what did not read), all put back with the change.
        ConfigDataStructPtr baseBefore;
        QStringList baseMarksBefore;
        WalletStruct recordBefore;
    };
    QList<Made> made;
    int writesBefore = 0;  // wallet-list writes landed before the change
};

// Changes the current wallet's settings in memory (creating them when it has none), and the wallet
// list's entry at the current index should that ever be another record, marking each changed
// field (each changed shown asset) as not yet synchronised. Without a wallet only the in-memory
// current wallet changes; nothing is indexed. Does not notify.
SettingsChange changeCurrentSettings(CVAppState *state, const std::function<void(ConfigDataStruct &)> &change);

enum class SaveOutcome {
    Synchronised,  // stored on the device and synchronised with the cloud copy
    Stored,        // stored on the device; not synchronised (off, or told once per failure episode)
    NotStored,     // the device refused the write: the error was shown and the change taken back
    NoWallet,      // no wallet: nothing stored
};

// Saves the current wallet's changed settings: the wallet list is stored first (the change with
// its unsynced marks, see changeCurrentSettings); a write the device refuses is shown, the change
// is taken back in memory (the screens notified) and nothing else happens. Then, with the cloud
// copy and its settings on, the password named by `message` is asked and the copy synchronised,
// the marked fields keeping the device's values. A synchronisation that does not happen is told
// once per failure episode; without the copy the cloud-copy question comes once. A failed store is
// shown, never thrown.
QCoro::Task<SaveOutcome> saveSettingsChange(QString message, SettingsChange change);

} // namespace settings
