#pragma once
// What the swap screens use beyond the application state: quotes and the swap, balances, the
// providers' halt flags, the password check and keystore, the password and unlock prompts and the
// way home. Each is a hook so that tests run the screens with fakes; unset hooks reach the
// application's own services and views.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/swap_result_struct.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
}

struct SwapServices
{
    // The state the screens work on; CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;

    std::function<QCoro::Task<QList<SwapQuoteStructPtr>>(ChainDataStruct source, ChainDataStruct target, bool affiliate,
                                                         QString amount, std::optional<QString> destination,
                                                         std::optional<QString> phrase)>
        getSwapQuotes;
    // Pays `destination`: the receiving address shown.
    std::function<QCoro::Task<SwapResultStruct>(AccountStruct source, Chains target, SwapQuoteStruct quote,
                                                QString amount, QString phrase, SwapProviders provider,
                                                QString destination)>
        makeSwap;
    // The balance of the wallet's account on the chain. May throw (no account).
    std::function<QCoro::Task<>(ChainDataStruct chain)> updateBalance;
    std::function<QCoro::Task<>()> updateSwapProvidersStatuses;
    // Whether the address is one of the chain. May throw (unknown chain).
    std::function<QCoro::Task<bool>(QString address, ChainDataStructPtr chain)> validateAddress;
    // Whether the password opens the record of the wallet index. Throws when no record is stored.
    std::function<QCoro::Task<bool>(QString password, int index)> verifyPassword;
    std::function<QCoro::Task<std::optional<QString>>(QString password)> getMnemonicFromKeystore;
    // The password confirmation (button "Swap"): runs `onConfirm` for each confirmed password,
    // left in the state's temporary password, and completes when the dialog has closed.
    // `close` closes it from inside `onConfirm`.
    std::function<QCoro::Task<>(std::function<QCoro::Task<>(std::function<void()> close)> onConfirm)> confirmPassword;
    // The unlock sheet; true once it unlocked and handed over the phrase.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>(QString phrase)> onUnlocked)> unlock;
    // The wallet list (no wallet yet); completes when it closes.
    std::function<QCoro::Task<>()> openWallets;
    // The information dialog ("Ok"); completes when it closes.
    std::function<QCoro::Task<>(QString title, QString message)> showInfo;
    // The alert "Something went wrong" / "The entered password is incorrect".
    std::function<QCoro::Task<>()> showWrongPassword;
    // The home page of the layout, replacing the page stack.
    std::function<void(bool desktop)> goHome;
    // Whether the deployment gives the provider its host; the chain library's settings when unset.
    std::function<bool(SwapProviders provider)> providerConfigured;

    static SwapServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;

    QCoro::Task<QList<SwapQuoteStructPtr>> runGetSwapQuotes(ChainDataStruct source, ChainDataStruct target,
                                                            bool affiliate, QString amount,
                                                            std::optional<QString> destination,
                                                            std::optional<QString> phrase) const;
    // `affiliate`: the fee the quote was asked with (the hook is not told it).
    QCoro::Task<SwapResultStruct> runMakeSwap(AccountStruct source, Chains target, SwapQuoteStruct quote,
                                              QString amount, QString phrase, SwapProviders provider,
                                              QString destination, std::optional<bool> affiliate) const;
    QCoro::Task<> runUpdateBalance(ChainDataStruct chain) const;
    QCoro::Task<> runUpdateSwapProvidersStatuses() const;
    QCoro::Task<bool> runValidateAddress(QString address, ChainDataStructPtr chain) const;
    QCoro::Task<bool> runVerifyPassword(QString password, int index) const;
    QCoro::Task<std::optional<QString>> runGetMnemonicFromKeystore(QString password) const;
    QCoro::Task<> runConfirmPassword(std::function<QCoro::Task<>(std::function<void()> close)> onConfirm) const;
    QCoro::Task<bool> runUnlock(std::function<QCoro::Task<>(QString phrase)> onUnlocked) const;
    QCoro::Task<> runOpenWallets() const;
    QCoro::Task<> runShowInfo(QString title, QString message) const;
    QCoro::Task<> runShowWrongPassword() const;
    void runGoHome(bool desktop) const;
    bool runProviderConfigured(SwapProviders provider) const;
};
