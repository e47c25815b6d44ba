#pragma once
// What the history screens use beyond the application state: the history refresh of the wallet
// services and the unlock and wallet sheets of the wallet rooms. Each is a hook so that tests run
// the screens with fakes.

#include "backend/schema/enums/enums.h"
#include "custom_code/actions/refresh_support.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

class CVAppState;

struct HistoryServices
{
    // The state the screens work on; CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The history of every account of the current wallet, the callback after each account and once
    // more at the end; answers the chains whose history could not be read.
    std::function<QCoro::Task<QList<Chains>>(pelko::services::AsyncCallback)> getAllTransactions;
    // The unlock sheet (no phrase kept); completes when it has closed.
    std::function<QCoro::Task<>()> openUnlockSheet;
    // The phone wallets sheet; completes when it has closed.
    std::function<QCoro::Task<>()> openWalletsSheet;

    static HistoryServices &current();
    CVAppState *appState() const;

    QCoro::Task<QList<Chains>> runGetAllTransactions(pelko::services::AsyncCallback callback) const;
    QCoro::Task<> runOpenUnlockSheet() const;
    QCoro::Task<> runOpenWalletsSheet() const;
};
