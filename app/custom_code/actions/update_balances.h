#pragma once
// Balances of the current wallet's accounts and the wallet's fiat total. Every account is asked at
// once on the chain workers; the answers are applied together to the wallet the refresh started
// for, with one notification and one save. A failed answer keeps the account's previous balance.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "custom_code/actions/refresh_support.h"

#include <QCoro/QCoroTask>
#include <QList>

class CVAppState;

namespace pelko::services {

// Refreshes the balance of the current wallet's first account on the record's chain (in memory,
// no notification, no save), then runs the callback. A failed request keeps the old balance and
// is shown once (refreshFailureText).
// Throws HelperError when the wallet has no account on that chain (the callback does not run).
QCoro::Task<> updateBalance(CVAppState *state, AsyncCallback callback, ChainDataStruct chain);

// Refreshes every account of the current wallet, notifies once, saves the wallet list once and
// clears isUpdatingBalances. Answers the chains whose balance could not be refreshed (each logged);
// an account whose chain is not offered or cannot be built is one of them, never a reason to drop
// the others. A save failure reaches the caller after the balances were applied.
QCoro::Task<QList<Chains>> updateBalances(CVAppState *state);

// Reloads prices (a failure is logged and the refresh goes on with the old ones); when the wallet
// is unlocked, refreshes every balance and recomputes the fiat total; else clears the busy flag.
// Notifies in every case. What could not be read is shown once, in one toast (refreshFailureText).
QCoro::Task<> updateAllBalances(CVAppState *state);

// After the wallet's own send: refreshes the sending account on `chain` and, when its fee is paid in
// another asset, that asset's account (a failed request keeps the old balance and is shown), then
// recomputes the fiat total and notifies once, so every screen shows what the send left.
QCoro::Task<> updateBalancesAfterSend(CVAppState *state, ChainDataStruct chain);

// The text of that toast: the names of the chains whose balance could not be read (each once) and
// whether the prices failed; empty when nothing failed.
QString refreshFailureText(const CVAppState &state, const QList<Chains> &failedChains, bool pricesFailed);

} // namespace pelko::services
