/*
 * Runs the history refresh, the unlock sheet and the wallets sheet for the history screens. Each
 * run method uses its hook when one is set and otherwise the real wallet service or screen.
 * Callers share the one instance from current(), so a hook or state set there applies to later
 * calls everywhere.
 */
#include "pages/history/history_services.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/get_transactions.h"
#include "pages/wallets/entry/wallet_entry.h"

HistoryServices &HistoryServices::current()
{
    static HistoryServices services;
    return services;
}

CVAppState *HistoryServices::appState() const
{
    return state ? state : CVAppState::instance();
}

QCoro::Task<QList<Chains>> HistoryServices::runGetAllTransactions(pelko::services::AsyncCallback callback) const
{
    if (getAllTransactions)
        return getAllTransactions(std::move(callback));
    return pelko::services::getAllTransactions(appState(), std::move(callback));
}

QCoro::Task<> HistoryServices::runOpenUnlockSheet() const
{
    if (openUnlockSheet)
        return openUnlockSheet();
    return walletentry::unlockForConnectElement();
}

QCoro::Task<> HistoryServices::runOpenWalletsSheet() const
{
    if (openWalletsSheet)
        co_return co_await openWalletsSheet();
    // The screen is opened first and its pending result awaited after, so the task ends only with
    // that result.
    CVPending *sheet = walletentry::openScreen(walletentry::kWalletsSheet, {}, true);
    co_await CVPending::wait(sheet);
}
