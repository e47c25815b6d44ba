// A restart after the first wallet's list was stored but its set-up flag was not.

#include "wallets_fixture.h"

#include "custom_code/actions/password_records.h"
#include "pages/load/state_load_services.h"

TEST_F(WalletsTest, AListStoredWithoutTheSetUpFlagIsShownAndTheNextWalletAppends)
{
    // The flag write fails after the first wallet's list and password record were stored (as a
    // process stopped between the two writes leaves them).
    store.failWrites[QStringLiteral("cv_hasSetupWallet")] = 1;
    addWallet(QStringLiteral("First"), kPasswordA, kPhraseA);
    runTask(state->flushWrites());
    ASSERT_FALSE(store.entries.contains(QStringLiteral("cv_hasSetupWallet")));
    ASSERT_TRUE(store.entries.contains(QStringLiteral("wallet")));

    // The next start, as the Load page runs it.
    state = std::make_unique<CVAppState>();
    runTask(state->initializePersistedState(&store));
    state->setSupportedChains(chains);
    OnboardingServices::current().state = state.get();
    StateLoadServices load(state.get());
    if (load.hasStoredWallets())
        runTask(load.loadWallets());
    ASSERT_EQ(state->wallets().size(), 1);
    EXPECT_EQ(state->currentWallet()->alias(), QStringLiteral("First"));
    EXPECT_TRUE(state->hasSetupWallet());
    runTask(state->flushWrites());
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_hasSetupWallet")), QStringLiteral("true"));

    // A new wallet goes behind it; the first keeps its password record.
    addWallet(QStringLiteral("Second"), kPasswordB, kPhraseB);
    EXPECT_EQ(storedAliases(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_TRUE(runTask(pelko::services::verifyPassword(state.get(), kPasswordA, 0)));
    EXPECT_TRUE(runTask(pelko::services::verifyPassword(state.get(), kPasswordB, 1)));
}
