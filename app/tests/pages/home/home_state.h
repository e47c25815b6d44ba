#pragma once
// What the homes and the coin details read of the state, as a fresh start leaves it: no wallet,
// nothing loading, no sort, balances shown, no favourites and no chain chosen.

#include "app_state.h"

inline void resetHomeState(CVAppState *state)
{
    state->setWallets({});
    state->setCurrentWallet(nullptr);
    state->setIsUnlocked(false);
    state->setFiatTotal(0);
    state->setIsUpdatingBalances(false);
    state->setIsLoadingTransactions(false);
    state->setAssetSortKey(QString());
    state->setHideBalance(false);
    state->setFavoriteTokens({});
    state->setHasSetupWallet(false);
    state->setSelectedChain(nullptr);
    state->setPageTopMargin(4);
}
