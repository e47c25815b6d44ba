/*
 * Runs each service the send entry components need through its hook when one is set, and otherwise
 * through the application's own service. The hooks live in one shared instance, so a hook set on
 * current() holds for every later caller until it is changed.
 */
#include "pages/send/entry/send_entry_services.h"

#include "app_state.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/update_balances.h"
#include "managers/app_helpers.h"
#include "pages/home/home_services.h"
#include "platform/clipboard.h"

SendEntryServices &SendEntryServices::current()
{
    static SendEntryServices services;
    return services;
}

CVAppState *SendEntryServices::appState() const
{
    return state ? state : CVAppState::instance();
}

QCoro::Task<bool> SendEntryServices::runValidateAddress(QString address, ChainDataStructPtr chain) const
{
    if (validateAddress)
        co_return co_await validateAddress(address, chain);
    co_return co_await pelko::services::validateAddress(appState(), address, chain);
}

QCoro::Task<> SendEntryServices::runScanQr() const
{
    if (scanQr)
        co_return co_await scanQr();
    // The scanner the homes open: one dialog for every screen that scans.
    co_await HomeServices::current().runScanQr();
}

QCoro::Task<> SendEntryServices::runUpdateBalance(ChainDataStruct chain) const
{
    if (updateBalance) {
        // The record is moved into the call, so `chain` must not be read after this.
        auto read = updateBalance(std::move(chain));
        co_await std::move(read);
        co_return;
    }
    auto read = pelko::services::updateBalanceAndNotify(appState(), std::move(chain));
    co_await std::move(read);
}

std::optional<QString> SendEntryServices::clipboardText() const
{
    // Built on the first call and kept for later ones, even if a clipboard hook is set.
    static pelko::platform::SystemClipboard system;
    return pelko::getClipboardData(clipboard ? *clipboard : system);
}
