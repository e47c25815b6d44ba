#pragma once
// What the desktop swap page opens beyond the shared swap services: the balance refresh of the
// whole wallet, the wallets dialog, the token selectors, the address dialog and the details dialog.
// Each is a hook so that tests stand in for it; unset hooks open the application's own views.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

struct SwapDesktopServices
{
    std::function<QCoro::Task<>()> updateAllBalances;
    // The wallets dialog on its welcome view; completes when it closes.
    std::function<QCoro::Task<>()> openWalletsDialog;
    // "Select a token" over the chains; the choice, or none when closed without one.
    std::function<QCoro::Task<ChainDataStructPtr>(QList<ChainDataStructPtr> chains)> pickChain;
    // The address dialog for the output chain, refusing the account's own address; the accepted
    // address, or none when closed.
    std::function<QCoro::Task<std::optional<QString>>(ChainDataStructPtr chain, AccountStructPtr account)>
        enterAddress;
    // The details of a quote; completes when the dialog closes.
    std::function<QCoro::Task<>(QString memo, double amount, SwapProviders provider)> showDetails;

    static SwapDesktopServices &current();

    QCoro::Task<> runUpdateAllBalances() const;
    QCoro::Task<> runOpenWalletsDialog() const;
    QCoro::Task<ChainDataStructPtr> runPickChain(QList<ChainDataStructPtr> chains) const;
    QCoro::Task<std::optional<QString>> runEnterAddress(ChainDataStructPtr chain, AccountStructPtr account) const;
    QCoro::Task<> runShowDetails(QString memo, double amount, SwapProviders provider) const;
};
