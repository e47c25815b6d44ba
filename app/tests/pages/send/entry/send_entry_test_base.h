#pragma once
// What the send entry tests share: a real application state over a memory store, the offered
// coins, and one component shown on a page of its own through the harness.

#include "ui_harness.h"

#include "corvane/components/select_coin_model.h"
#include "fixture_store.h"
#include "send_entry_fixtures.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace sendentryfixtures;

class SendEntryTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = CVAppState::instance();
        routePage = findRouteByName(kHostRoute)->page;
        QCoro::waitFor(state->initializePersistedState(&store));
        coins = offeredCoins();
        state->setSupportedChains(coins);
        state->setSelectedChain(nullptr);
        state->setPageTopMargin(8);
        state->setIsMac(false);
    }
    void TearDown() override
    {
        harness.reset();
        setRoutePage(kHostRoute, routePage);
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->setIsMac(false);
        QCoro::waitFor(state->flushWrites());
    }
    void useWallet(const WalletStructPtr &wallet)
    {
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);
    }
    ChainDataStructPtr coin(Chains id) const
    {
        for (const auto &c : coins)
            if (c->id() == id)
                return c;
        return nullptr;
    }
    AccountStructPtr account(Chains id) const
    {
        for (const auto &a : state->currentWallet()->accounts())
            if (a->chain() == id)
                return a;
        return nullptr;
    }
    // A fresh application showing the host page; `entry` is the component in it.
    void showHost(const QString &hostFile, const QString &componentName, QSize size)
    {
        harness.reset();
        harness = std::make_unique<UiHarness>();
        setRoutePage(kHostRoute, hostUrl(hostFile));
        ASSERT_TRUE(harness->mountRoute(kHostRoute, size.width(), size.height()));
        ASSERT_TRUE(harness->waitFor(componentName));
        entry = harness->find(componentName);
    }

    QUrl routePage; // the host route's own page, given back after each test
    FailingStore store;
    CVAppState *state = nullptr;
    QList<ChainDataStructPtr> coins;
    std::unique_ptr<UiHarness> harness;
    QQuickItem *entry = nullptr;
};
