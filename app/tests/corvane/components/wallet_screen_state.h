/*
 * Constructing the fixture writes to the shared CVAppState singleton and destroying it empties
 * that state again, so a test keeps one instance alive for as long as its screen is in use. Two
 * living at once would clash, since the first to end clears the wallets of the other. The offline
 * services go in before the wallet is filled and published.
 */
#pragma once
// The state whole screens are mounted over in the screen rules: the fixture coins and one "Main
// wallet" with one contact (id "7") and a small history, its refreshes answered at once. All of it
// is put back when it ends.

#include "coin_fixtures.h"
#include "history_fixtures.h"
#include "offline_services.h"

#include "app_state.h"
#include "backend/schema/structs/config_data_struct.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/util/fiat_currencies.h"
#include "corvane/toast/toast_overlay_model.h"

class WalletScreenState
{
public:
    explicit WalletScreenState(bool unlocked = true, const QList<std::optional<double>> &balances = {})
        : state(CVAppState::instance()), coins(offeredCoins()), wallet(walletFixture(coins, balances))
    {
        installOfflineServices(*state, m_clipboard);
        wallet->setAlias(QStringLiteral("Main wallet"));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        auto address = std::make_shared<ContactAddressStruct>();
        address->setChain(Chains::Ethereum).setAddress(QStringLiteral("0x71C7656EC7ab88b098defB751B7401B5f6d8976F"));
        auto contact = std::make_shared<ContactStruct>();
        contact->setInternalId(QStringLiteral("7"))
            .setAlias(QStringLiteral("José Martínez"))
            .setAddresses(QList<ContactAddressStructPtr>{address});
        wallet->setContacts(QList<ContactStructPtr>{contact});
        storeTransactions(wallet, smallHistory());
        state->update([&] {
            state->setSupportedChains(coins);
            // The list and the current wallet get the same pointer, which the wallet member also
            // holds.
            state->setWallets({wallet});
            state->setCurrentWallet(wallet);
            state->setHasSetupWallet(true);
            state->setIsUnlocked(unlocked);
        });
    }

    ~WalletScreenState()
    {
        // Members are destroyed after this body, so m_clipboard still exists while the services
        // set up with it are replaced.
        OnboardingServices::current() = OnboardingServices{};
        HomeServices::current() = HomeServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        ToastOverlayModel::instance()->clear();
        state->clearTempPassword();
        state->update([this] {
            state->setAllCurrencies(builtInFiatCurrencies());
            state->setWallets({});
            state->setCurrentWallet(nullptr);
            state->setIsUnlocked(false);
            // The flag stays true, so what remains is a locked state without wallets.
            state->setHasSetupWallet(true);
        });
    }

    // A copy would clear the shared state a second time when it ended, possibly under a screen
    // still in use.
    WalletScreenState(const WalletScreenState &) = delete;
    WalletScreenState &operator=(const WalletScreenState &) = delete;

    // Declaration order matters: members are initialised in this order, and wallet is built from
    // coins.
    CVAppState *state;
    QList<ChainDataStructPtr> coins;
    WalletStructPtr wallet;

private:
    pelko::platform::MemoryClipboard m_clipboard;
};
