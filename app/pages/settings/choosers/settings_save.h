#pragma once
// The one rule that saves a change of a wallet setting (fiat currency, default assets, shown
// assets) after the chooser has made it in memory: synchronise the wallet's cloud copy, or store the
// wallet list on the device, asking once about the cloud copy first.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class CVAppState;
class ConfigDataStruct;

namespace settings {

// The state the choosers work on: the one the contact and settings flows use.
CVAppState *choosersState();

// Changes the current wallet's settings in memory (creating them when it has none), and the wallet
// list's entry at the current index should that ever be another record, marking each changed
// field as not yet synchronised. Without a wallet only the
// in-memory current wallet changes; nothing is indexed. Does not notify.
void changeCurrentSettings(CVAppState *state, const std::function<void(ConfigDataStruct &)> &change);

// Saves the current wallet's changed settings: the wallet list is stored first (the change with
// its unsynced marks, see changeCurrentSettings); then, with the cloud copy and its settings on,
// the password named by `message` is asked and the copy synchronised, the marked fields keeping
// the device's values. A synchronisation that does not happen is told once per failure episode;
// without the copy the cloud-copy question comes once. A failed store is shown, never thrown.
// Without a wallet nothing is stored. True when the synchronisation ran and succeeded.
QCoro::Task<bool> saveSettingsChange(QString message);

} // namespace settings
