#pragma once
// The footing most screen tests share: the application's one state read from a memory store, the
// offered fixture coins, and a harness made at its first use. TearDown leaves no wallet, no unlock
// and no pending write to the next test; a fixture resets its own services first, then calls it.

#include "app_state.h"
#include "backend/schema/structs/config_data_struct.h"
#include "coin_fixtures.h"
#include "corvane/custom_functions/lookups.h"
#include "platform/fakes/memory_secure_store.h"
#include "ui_harness.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

class ScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = CVAppState::instance();
        QCoro::waitFor(state->initializePersistedState(&store));
        coins = offeredCoins();
    }

    void TearDown() override
    {
        harness.reset();
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        QCoro::waitFor(state->flushWrites());
    }

    UiHarness &ui() { return harness.get(); }

    // Types the password into the unlock sheet on screen and confirms.
    void typeIntoUnlockSheet(const QString &password)
    {
        QQuickItem *field = ui().find(QStringLiteral("unlockPasswordFieldInput"));
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        for (QChar c : password)
            QTest::keyClick(ui().window(), c.toLatin1());
        ui().advance(250);
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
    }
    ChainDataStructPtr chain(Chains id) const { return getSupportedChainfromId(id, coins); }

    // Makes `wallet` the only and current one, set up, its fiat currency `fiat` when given.
    WalletStructPtr useWallet(WalletStructPtr wallet, std::optional<Fiats> fiat = std::nullopt)
    {
        auto settings = std::make_shared<ConfigDataStruct>();
        if (fiat)
            settings->setDefaultFiat(*fiat);
        wallet->setSettings(settings);
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
        return wallet;
    }

    pelko::platform::MemorySecureStore store;
    CVAppState *state = nullptr;
    QList<ChainDataStructPtr> coins;
    LazyHarness harness;
};
