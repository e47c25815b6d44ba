/*
 * Runs the outside work of the desktop send dialogs through one shared set of replaceable hooks. A
 * run method uses its hook when one is set and otherwise goes on to a service of the application,
 * so callers never test the hooks themselves. The set is a single mutable object for the whole
 * process: a hook put in place stays in force for later dialogs until it is reset.
 */
#include "pages/send/desktop/send_desktop_services.h"

#include "app_state.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/update_balances.h"
#include "pages/home/home_services.h"
#include "pages/send/send_services.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "platform/clipboard.h"

SendDesktopServices &SendDesktopServices::current()
{
    static SendDesktopServices services;
    return services;
}

CVAppState *SendDesktopServices::appState() const
{
    return state ? state : CVAppState::instance();
}

pelko::platform::Clipboard *SendDesktopServices::clipboardOrSystem() const
{
    // Built on first use and kept until the process ends, so the returned pointer stays valid
    // after the call; the caller must not delete it.
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

QCoro::Task<bool> SendDesktopServices::runValidateAddress(QString address, ChainDataStructPtr chain) const
{
    if (validateAddress)
        co_return co_await validateAddress(address, chain);
    co_return co_await pelko::services::validateAddress(appState(), address, chain);
}

QCoro::Task<std::optional<QString>> SendDesktopServices::runGetMnemonicFromKeystore(QString password) const
{
    if (getMnemonicFromKeystore)
        co_return co_await getMnemonicFromKeystore(password);
    co_return co_await SendServices::current().runGetMnemonicFromKeystore(password);
}

QCoro::Task<> SendDesktopServices::runUpdateAllBalances() const
{
    if (updateAllBalances)
        co_return co_await updateAllBalances();
    co_await SendServices::current().runUpdateAllBalances();
}

QCoro::Task<> SendDesktopServices::runUpdateBalance(ChainDataStruct chain) const
{
    // This method is no coroutine: it returns the callee's own task, so the chain moves straight
    // into that call and no frame is kept here.
    if (updateBalance)
        return updateBalance(std::move(chain));
    return pelko::services::updateBalanceAndNotify(appState(), std::move(chain));
}

QCoro::Task<bool> SendDesktopServices::runUnlock(std::function<QCoro::Task<>(QString)> onUnlocked) const
{
    if (unlock)
        co_return co_await unlock(std::move(onUnlocked));
    // A named request: a temporary argument's state was released twice by GCC 12.
    UnlockRequest request;
    request.onUnlocked = std::move(onUnlocked);
    request.setTempMnemonic = false;
    co_return co_await UnlockBottomSheetModel::open(std::move(request));
}

QCoro::Task<> SendDesktopServices::runTrySwapToSend(QString address, Chains wanted, QString amount) const
{
    if (trySwapToSend)
        co_return co_await trySwapToSend(address, wanted, amount);
    co_await SendServices::current().runTrySwapToSend(address, wanted, amount);
}

QCoro::Task<> SendDesktopServices::runScanQr() const
{
    if (scanQr)
        co_return co_await scanQr();
    co_await HomeServices::current().runScanQr();
}
