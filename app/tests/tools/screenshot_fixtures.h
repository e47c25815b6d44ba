#pragma once
// The application state the screenshot tool's pages stand on (no network, no stored data).

#include "coin_fixtures.h"
#include "history_fixtures.h"
#include "app_state.h"

enum class FixtureWallet { None, Locked, Unlocked };

// The offered fixture coins and, unless `wallet` is None, one "Main wallet" holding them, with the
// small fixture history when `history` and the given contacts; no transactions filter.
inline void fixtureWalletState(FixtureWallet wallet, bool history, const QList<ContactStructPtr> &contacts = {})
{
    CVAppState *state = CVAppState::instance();
    const auto coins = offeredCoins();
    state->update([&] {
        state->setSupportedChains(coins);
        if (wallet == FixtureWallet::None) {
            state->setWallets({});
            state->setCurrentWallet(nullptr);
            state->setHasSetupWallet(false);
        } else {
            auto w = walletFixture(coins, {});
            w->setAlias(QStringLiteral("Main wallet"));
            w->setSettings(std::make_shared<ConfigDataStruct>());
            if (!contacts.isEmpty())
                w->setContacts(contacts);
            if (history)
                storeTransactions(w, smallHistory());
            state->setWallets({w});
            state->setCurrentWalletIndex(0);
            state->setCurrentWallet(w);
            state->setHasSetupWallet(true);
        }
        state->setIsUnlocked(wallet == FixtureWallet::Unlocked);
        state->setTransactionsFilter(nullptr);
    });
}
