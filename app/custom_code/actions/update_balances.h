#pragma once
// Balances of the current wallet's accounts and the wallet's fiat total. Every account is asked at
// once on the chain workers; the answers are applied together to the wallet the refresh started
// for, with one notification and one save. A failed answer keeps the account's previous balance.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "custom_code/actions/refresh_support.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class CVAppState;

namespace pelko::services {

// Refreshes the balance of the current wallet's first account on the record's chain (in memory,
// no notification, no save), then runs the callback. A failed request keeps the old balance and
// is shown once per episode (refreshFailureText).
// Throws HelperError when the wallet has no account on that chain (the callback does not run).
QCoro::Task<> updateBalance(CVAppState *state, AsyncCallback callback, ChainDataStruct chain);

// updateBalance, then one notification, so every screen watching the state shows the new figure.
QCoro::Task<> updateBalanceAndNotify(CVAppState *state, ChainDataStruct chain);

// Refreshes every account of the current wallet, notifies once, saves the wallet list once and
// clears isUpdatingBalances. Answers the chains whose balance could not be refreshed (each logged);
// an account whose chain is not offered or cannot be built is one of them, never a reason to drop
// the others. A save failure reaches the caller after the balances were applied.
QCoro::Task<QList<Chains>> updateBalances(CVAppState *state);

// The unlock's own read of every balance (updateBalances). The first full refresh of the unlocked
// wallet that starts while it runs, or within kUnlockReadFreshMs after it ended, takes its answers
// (waiting for them) instead of asking every node again: one read per unlock.
QCoro::Task<QList<Chains>> updateBalancesForUnlock(CVAppState *state);
inline constexpr qint64 kUnlockReadFreshMs = 10000;

// Reloads prices (a failure is logged and the refresh goes on with the old ones); when the wallet
// is unlocked, refreshes every balance and recomputes the fiat total; else clears the busy flag.
// Notifies in every case. What could not be read is shown in one toast (refreshFailureText), each
// failure once until it has succeeded again.
QCoro::Task<> updateAllBalances(CVAppState *state);

// After the wallet's own send: refreshes the sending account on `chain` and, when its fee is paid in
// another asset, that asset's account (a failed request keeps the old balance and is shown), then
// recomputes the fiat total and notifies once, so every screen shows what the send left.
QCoro::Task<> updateBalancesAfterSend(CVAppState *state, ChainDataStruct chain);

// The text of that toast: the names of the chains whose balance could not be read (each once) and
// whether the prices failed; empty when nothing failed. "Last known" only for what was read once: a
// price ever loaded, an account's balance read since the start or stored other than 0 (a new
// account holds 0 before its first read).
QString refreshFailureText(const CVAppState &state, const QList<Chains> &failedChains, bool pricesFailed);
// Whether the current wallet's account on `chain` shows a balance that was read once.
bool hasLastKnownBalance(const CVAppState &state, Chains chain);

// "A", "A and B", "A, B and C": the chains' offered names, each once.
QString chainNamesText(const CVAppState &state, const QList<Chains> &chains);

// The toast "Refresh incomplete" with the text (none for an empty text): one for a whole refresh,
// so an unread figure is never taken for a real one.
QCoro::Task<> showRefreshFailures(QString text);

// The kind of a balance refresh's failure episodes (chainFailuresBeginning).
inline const QString kBalanceFailure = QStringLiteral("balance");

// Whether a price refresh's outcome is to be shown: a failure that begins an episode (one toast
// until prices load again, whoever reloads them); a success ends the episode.
bool pricesFailureBegins(CVAppState *state, bool failed);
// Of the chains a refresh of `kind` ("balance", "history") asked, those whose failure begins an
// episode; the others that failed were shown already, and those that answered end theirs.
QList<Chains> chainFailuresBeginning(CVAppState *state, const QString &kind, const QList<Chains> &asked,
                                     const QList<Chains> &failed);

} // namespace pelko::services
