#pragma once
// The onboarding, home and wallet screens over `state` with every balance and price refresh and
// every settings sync answered at once, for journeys that walk those screens without a network.

#include "app_state.h"
#include "pages/home/home_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"

#include <QCoro/QCoroTask>

// The unlock sheet and the connect element with their price load, settings sync and balance reads
// answered at once. Returns the wallet screens' services, for the caller's own answers.
inline WalletScreensServices &installOfflineUnlock()
{
    auto &onboarding = OnboardingServices::current();
    onboarding = OnboardingServices{};
    onboarding.getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> { co_return; };
    onboarding.syncWalletConfigs = [](QString) -> QCoro::Task<> { co_return; };
    WalletEntryServices::current() = WalletEntryServices{};
    WalletEntryServices::current().updateAllBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
    auto &screens = WalletScreensServices::current();
    screens = WalletScreensServices{};
    screens.updateBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
    return screens;
}

// Puts back what installOfflineUnlock() replaced.
inline void removeOfflineUnlock()
{
    OnboardingServices::current() = OnboardingServices{};
    WalletEntryServices::current() = WalletEntryServices{};
    WalletScreensServices::current() = WalletScreensServices{};
}

// Returns the wallet screens' services, for the caller's own file saver or picker.
inline WalletScreensServices &installOfflineServices(CVAppState &state, pelko::platform::Clipboard &clipboard)
{
    auto &screens = installOfflineUnlock();
    auto &onboarding = OnboardingServices::current();
    onboarding.state = &state;
    onboarding.clipboard = &clipboard;
    onboarding.updateAllBalances = []() -> QCoro::Task<> { co_return; };
    HomeServices::current() = HomeServices{};
    HomeServices::current().state = &state;
    HomeServices::current().updateAllBalances = []() -> QCoro::Task<> { co_return; };
    return screens;
}
