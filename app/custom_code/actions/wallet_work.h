#pragma once
// Work started for one wallet (a synchronisation, the unlock's background step) acts for that
// wallet alone: it takes the wallet when it is asked for, and ends for good once that wallet leaves
// the list, stops being the current wallet, or is locked after it was unlocked. The secrets it
// holds are wiped at that moment, not when its requests end.

#include "backend/schema/structs/wallet_struct.h"
#include "custom_code/actions/cloud_sync.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class CVAppState;
class SupabaseClient;

namespace pelko::services {

// UI thread only; copies share one watch.
class WalletWork
{
public:
    WalletWork(CVAppState *state, WalletStructPtr wallet);
    const WalletStructPtr &wallet() const;
    // Still for its wallet (looked at now, as well as at each change the state tells).
    bool holds() const;
    // Runs `wipe` when the work ends (at once when it has ended), or when the last copy goes.
    void onEnd(std::function<void()> wipe) const;

private:
    struct Watch;
    std::shared_ptr<Watch> m_watch;
};

// syncWalletConfigs for `wallet`, taken by the caller when the synchronisation was asked for (the
// overload without it takes the wallet current at the call). The run acts only while that wallet
// is the one in use (WalletWork): once it is not, it ends as WalletChanged, reading, merging,
// marking and sending nothing more. A phrase that does not derive the wallet's own Bitcoin address
// is refused before the copy is read (Failed, kPhraseNotWalletsText), and nothing is written. A
// run for a wallet whose sync is off sends nothing unless it is the user's own (activate or a
// deletion); a pending "yes" counts only while the switch is on.
QCoro::Task<CloudSyncResult> syncWalletConfigs(CVAppState *state, WalletStructPtr wallet, QString phrase,
                                               bool keepLocalConfig, bool disableConfigs, bool disableContacts,
                                               bool activate, const SupabaseClient *client = nullptr);

// The text of a run refused because its phrase is not the wallet's.
inline const QString kPhraseNotWalletsText = QStringLiteral("The recovery phrase does not belong to this wallet");

// After a change whose store write failed was taken back through the setters (which drop the
// stored texts kept for what did not read): gives `wallet` back every text kept as stored in
// `before`, a copy of the record taken before the change, so the next write stores exactly what
// was stored. Everything else stays as `wallet` holds it.
inline void restoreKeptTexts(WalletStruct &wallet, const WalletStruct &before)
{
    // rebuildUnreadableMarks keeps the texts the record holds across what it runs.
    WalletStruct restored = before;
    restored.rebuildUnreadableMarks([&wallet](WalletStruct &w) { w = wallet; });
    wallet = restored;
}

} // namespace pelko::services
