/*
 * Routes what a swap needs (quotes, the swap itself, balances, password and unlock prompts,
 * navigation) either to a replaceable hook or to the application's own service. Each run method
 * tests its hook first, since calling an empty std::function would throw, and otherwise calls the
 * default. The defaults that need the application state take it from appState(), so setting
 * `state` redirects them together. The hooks are fields of one shared object and are read at each
 * call, so a change affects the next call, not a task already begun.
 */
#include "pages/swap/swap_services.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"

#include <chainlib/chain_settings.h>
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/swap_service.h"
#include "custom_code/actions/swap_status.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_keystore.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/send/app_swap_ui.h"
#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "platform/clipboard.h"

// Hands out the one mutable instance, built on the first call. A hook set through this reference
// stays set for later callers until it is reset.
SwapServices &SwapServices::current()
{
    static SwapServices services;
    return services;
}

CVAppState *SwapServices::appState() const
{
    return state ? state : CVAppState::instance();
}

// Returns a borrowed pointer: the fallback is a function static that callers must not delete, and
// an object set in `clipboard` must outlive its use here.
pelko::platform::Clipboard *SwapServices::clipboardOrSystem() const
{
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

// Not a coroutine itself: it passes on the task of the hook or the service. The arguments are
// moved in both branches, which works because the first one returns before the second could read
// them.
QCoro::Task<QList<SwapQuoteStructPtr>> SwapServices::runGetSwapQuotes(ChainDataStruct source, ChainDataStruct target,
                                                                      bool affiliate, QString amount,
                                                                      std::optional<QString> destination,
                                                                      std::optional<QString> phrase) const
{
    if (getSwapQuotes)
        return getSwapQuotes(std::move(source), std::move(target), affiliate, std::move(amount),
                             std::move(destination), std::move(phrase));
    return pelko::services::getSwapQuotes(appState(), std::move(source), std::move(target), affiliate,
                                          std::move(amount), std::move(destination), std::move(phrase));
}

QCoro::Task<SwapResultStruct> SwapServices::runMakeSwap(AccountStruct source, Chains target, SwapQuoteStruct quote,
                                                        QString amount, QString phrase, SwapProviders provider,
                                                        QString destination, std::optional<bool> affiliate) const
{
    // The hook's signature has no `affiliate`, so the value is dropped here and reaches only the
    // application's own service below.
    if (makeSwap)
        return makeSwap(std::move(source), target, std::move(quote), std::move(amount), std::move(phrase), provider,
                        std::move(destination));
    return pelko::services::makeSwap(appState(), std::move(source), target, std::move(quote), std::move(amount),
                                     std::move(phrase), provider, std::move(destination), affiliate);
}

QCoro::Task<> SwapServices::runUpdateBalance(ChainDataStruct chain) const
{
    if (updateBalance)
        return updateBalance(std::move(chain));
    return pelko::services::updateBalanceAndNotify(appState(), std::move(chain));
}

QCoro::Task<> SwapServices::runUpdateSwapProvidersStatuses() const
{
    if (updateSwapProvidersStatuses)
        return updateSwapProvidersStatuses();
    return pelko::services::updateSwapProvidersStatuses(appState(), &appSwapUi());
}

// Nothing is caught here. A failure inside the returned task reaches the caller at its co_await,
// so the caller has to handle it.
QCoro::Task<bool> SwapServices::runValidateAddress(QString address, ChainDataStructPtr chain) const
{
    if (validateAddress)
        return validateAddress(std::move(address), std::move(chain));
    return pelko::services::validateAddress(appState(), std::move(address), std::move(chain));
}

QCoro::Task<bool> SwapServices::runVerifyPassword(QString password, int index) const
{
    if (verifyPassword)
        return verifyPassword(std::move(password), index);
    return pelko::services::verifyPassword(appState(), std::move(password), index);
}

QCoro::Task<std::optional<QString>> SwapServices::runGetMnemonicFromKeystore(QString password) const
{
    if (getMnemonicFromKeystore)
        return getMnemonicFromKeystore(std::move(password));
    return pelko::services::getMnemonicFromKeystore(appState(), std::move(password));
}

QCoro::Task<> SwapServices::runConfirmPassword(
    std::function<QCoro::Task<>(std::function<void()> close)> onConfirm) const
{
    if (confirmPassword)
        return confirmPassword(std::move(onConfirm));
    // The callback is a parameter, not a capture, because parameters are copied into the coroutine
    // frame. The lambda object is a temporary destroyed when this return statement ends, so a
    // captured callback would dangle once the dialog wait suspends.
    return [](std::function<QCoro::Task<>(std::function<void()> close)> confirm) -> QCoro::Task<> {
        ConfirmPasswordRequest request;
        request.buttonText = QStringLiteral("Swap");
        request.description = QStringLiteral("Your password is required in order to make the swap");
        // Confirming does not close the dialog by itself: the callback decides when, through the
        // `close` function it receives below. It can therefore keep the dialog open after a wrong
        // password.
        request.popOnConfirm = false;
        request.onBack = []() -> QCoro::Task<> {
            CVRouter::instance()->safePop();
            co_return;
        };
        // Copies `confirm`, so the request holds its own callback and can run it again for another
        // confirmation.
        request.onConfirm = [confirm]() -> QCoro::Task<> {
            co_await confirm([] { CVRouter::instance()->safePop(); });
        };
        // The width is read once, when the dialog opens: 767 gives false and 768 gives true. The
        // task then stays suspended until the dialog's pending result arrives.
        co_await CVPending::wait(ConfirmPasswordModel::show(std::move(request), appSwapUi().windowWidth() > 767));
    }(std::move(onConfirm));
}

QCoro::Task<bool> SwapServices::runUnlock(std::function<QCoro::Task<>(QString phrase)> onUnlocked) const
{
    if (unlock)
        return unlock(std::move(onUnlocked));
    UnlockRequest request;
    // The caller gets the phrase as the argument of this callback, not from the returned bool.
    request.onUnlocked = std::move(onUnlocked);
    request.setTempMnemonic = false;
    return UnlockBottomSheetModel::open(std::move(request));
}

QCoro::Task<> SwapServices::runOpenWallets() const
{
    if (openWallets)
        return openWallets();
    // The lambda turns the pending result into a task without a value. It captures nothing, so the
    // coroutine does not depend on the temporary closure after suspending.
    return []() -> QCoro::Task<> { co_await CVPending::wait(walletentry::openScreen(walletentry::kWalletsSheet, {}, true)); }();
}

QCoro::Task<> SwapServices::runShowInfo(QString title, QString message) const
{
    if (showInfo)
        return showInfo(std::move(title), std::move(message));
    return appSwapUi().showInfoDialog(std::move(title), std::move(message));
}

QCoro::Task<> SwapServices::runShowWrongPassword() const
{
    if (showWrongPassword)
        return showWrongPassword();
    return []() -> QCoro::Task<> {
        // A local of the coroutine, so the map lives in its frame for as long as the dialog is
        // awaited.
        const QVariantMap properties{{QStringLiteral("title"), QStringLiteral("Something went wrong")},
                                     {QStringLiteral("message"), QStringLiteral("The entered password is incorrect")},
                                     {QStringLiteral("okCaption"), QStringLiteral("OK")}};
        co_await CVPending::wait(CVRouter::instance()->showDialog(
            cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")), properties));
    }();
}

void SwapServices::runGoHome(bool desktop) const
{
    // Returns after the hook so that the router does not navigate as well.
    if (goHome) {
        goHome(desktop);
        return;
    }
    CVRouter::instance()->goNamed(desktop ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"));
}

bool SwapServices::runProviderConfigured(SwapProviders provider) const
{
    if (providerConfigured)
        return providerConfigured(provider);
    // Without settings every provider counts as not configured; the null check must come before
    // the lambda below dereferences the pointer.
    const auto settings = pelko::services::ChainGateway::settings();
    if (!settings)
        return false;
    // Tests only that the value is not empty. A malformed or unreachable URL still counts as
    // configured.
    auto set = [&](const char *key) { return !settings->value(key).empty(); };
    switch (provider) {
    case SwapProviders::Maya:
        return set("swaps.mayaQuoteUrl");
    case SwapProviders::Thor:
        return set("swaps.thorNodeUrl");
    // One of the two nodes is enough: with only the Arbitrum URL set the result is true, so true
    // does not tell which chain can be used.
    case SwapProviders::Uniswap:
        // Uniswap quotes and swaps through the EVM chain's own node.
        return set("evm.ethereumRpcUrl") || set("evm.arbitrumRpcUrl");
    }
    // Reached only for a value that no case names, which is treated as not configured.
    return false;
}
