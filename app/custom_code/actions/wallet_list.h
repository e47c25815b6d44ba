#pragma once
// The stored wallet list: the secure-store entry "wallet", a JSON array whose item i is the stored
// JSON text of wallet i. The position is the wallet index that ties a wallet to its password
// record, biometric entry and flags. Reading is pelko::getWallets (managers/app_helpers.h).

#include "backend/schema/structs/wallet_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class CVAppState;

namespace pelko::services {

// Makes `wallets` the list in memory and stores it through the list's one writer
// (CVAppState::saveWallets); the old entry is never deleted first. True when written; a store
// failure reaches the caller with the stored list unchanged, and while the stored list has not
// been read it throws WalletListUnreadable (memory untouched).
QCoro::Task<bool> setWallets(CVAppState *state, QList<WalletStructPtr> wallets);

// After a change to the list in memory was taken back: stores the list again when a list was
// written since `writesBefore` (CVAppState::walletListWrites() before the change), as that save
// may have stored the change. A failure is logged.
QCoro::Task<> saveWalletsAfterUndo(CVAppState *state, int writesBefore);

// The number of wallets stored (0 when the entry is absent). A malformed entry fails.
QCoro::Task<int> getNextWalletIndex(CVAppState *state);

// Adds a newly built wallet: its password record at the next index, its phrase as a keystore, the
// list written, then the wallet made current. All or nothing: on any failure the password records
// are put back and memory, list and current index stay as they were. An empty password or a phrase
// that is not valid is refused before anything is written, and so is any addition while the stored
// list has not been read (WalletListUnreadable).
QCoro::Task<> addWallet(CVAppState *state, WalletStructPtr wallet, QString password, QString phrase);

} // namespace pelko::services
