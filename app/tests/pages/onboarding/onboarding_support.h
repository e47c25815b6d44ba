#pragma once
// Where every onboarding journey starts: a fresh application state over a memory secure store
// whose writes can be made to fail, four fixture chains, the chain gateway on its default
// settings, and the onboarding services pointing at them with price and sync hooks that do nothing.

#include "fixture_store.h"
#include "ui_harness.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/chain_gateway.h"
#include "pages/onboarding/onboarding_services.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

class OnboardingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const pelko::Deployment defaults;
        state.applyDeployment(defaults);
        pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(defaults));
        QCoro::waitFor(state.initializePersistedState(&store));
        state.setSupportedChains({fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum),
                                  fixtureChain("solana", Chains::Solana), fixtureChain("thor", Chains::Rune)});
        auto &services = OnboardingServices::current();
        services = OnboardingServices{};
        services.state = &state;
        services.clipboard = &clipboard;
        services.getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> { co_return; };
        services.syncWalletConfigs = [](QString) -> QCoro::Task<> { co_return; };
    }

    void TearDown() override
    {
        harness.reset();
        OnboardingServices::current() = OnboardingServices{};
        pelko::services::ChainGateway::configure({});
    }

    UiHarness &ui() { return harness.get(); }

    QString topRoute() { return CVRouter::instance()->topRouteName(); }

    FailingStore store;
    CVAppState state;
    pelko::platform::MemoryClipboard clipboard;
    LazyHarness harness;
};
