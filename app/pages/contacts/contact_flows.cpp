/*
 * Runs the address book's add-contact and scan flows as coroutines that end when their form or
 * scanner has closed. Each outside step goes through one shared set of hooks, and an unset hook
 * falls back to the application's router, clipboard or window. A scan hands its result over in the
 * app state and not as a return value, so a caller reads it there once the coroutine is done.
 */
#include "pages/contacts/contact_flows.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/account_derivation.h"
#include "pages/home/home_services.h"
#include "pages/sync/sync_flows.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"

#include <QDebug>
#include <QScopeGuard>

ContactFlowServices &ContactFlowServices::current()
{
    // One instance for the whole process, returned by reference, so a hook set on it is seen by
    // later calls anywhere.
    static ContactFlowServices services;
    return services;
}

CVAppState *ContactFlowServices::appState() const
{
    return SyncFlowServices::current().appState();
}

// The arguments are taken by value so that they live in the coroutine frame while the check is
// suspended.
QCoro::Task<bool> ContactFlowServices::runValidateAddress(QString address, ChainDataStructPtr chain) const
{
    if (validateAddress)
        co_return co_await validateAddress(address, chain);
    co_return co_await pelko::services::validateAddress(appState(), address, chain);
}

pelko::platform::Clipboard *ContactFlowServices::clipboardOrSystem() const
{
    // Built on first use and kept, so the returned pointer stays valid. A clipboard set as a hook
    // is not owned here.
    static pelko::platform::SystemClipboard system;
    return clipboard ? clipboard : &system;
}

int ContactFlowServices::currentWindowWidth() const
{
    return windowWidth ? windowWidth() : WalletScreensServices::current().currentWindowWidth();
}

namespace {

ContactFlowServices &services()
{
    return ContactFlowServices::current();
}

QCoro::Task<> openForm(bool desktop, QString address, ChainDataStructPtr asset)
{
    if (services().openAddContactForm)
        co_return co_await services().openAddContactForm(desktop, address, asset);
    const QUrl form = homeSlotUrl(desktop ? QStringLiteral("AddContactDialogWidget.qml") : QStringLiteral("AddContactWidget.qml"));
    // Without a form in this build the flow ends at once, and the caller carries on as if it had
    // been closed.
    if (form.isEmpty()) {
        qInfo() << "The new-contact form is not part of this build yet";
        co_return;
    }
    const QVariantMap properties{{QStringLiteral("initialAddress"), address},
                                 {QStringLiteral("initialAsset"), cvhandle::wrap(asset)}};
    CVPending *pending = desktop ? CVRouter::instance()->showDialog(form, properties)
                                 : CVRouter::instance()->showSheet(form, properties);
    co_await CVPending::wait(pending);
}

} // namespace

namespace flows {

QCoro::Task<> addContact(QString initialAddress, ChainDataStructPtr initialAsset)
{
    CVAppState *state = services().appState();
    if (state->wallets().isEmpty() || !state->currentWallet())
        co_return;
    if (!state->currentWallet()->hasBeenAskedToSync())
        co_await askForSynchronization();
    // Tested again because the wallets may have been removed while the question was open.
    if (state->wallets().isEmpty())
        co_return;
    // The width is read after the question, so a resize meanwhile counts: 768 opens the dialog,
    // 767 the sheet.
    co_await openForm(services().currentWindowWidth() > 767, initialAddress, initialAsset);
}

QCoro::Task<> scanQr()
{
    CVAppState *state = services().appState();
    // The old code is dropped before the scanner opens; otherwise a cancelled scan would hand the
    // caller the previous result.
    state->update([&] {
        state->setScanInProgress(true);
        state->setScannedQr(nullptr);
    });
    // Cleared on every way out, a failing scanner too: the idle lock waits while this is set.
    auto done = qScopeGuard([state] { state->update([&] { state->setScanInProgress(false); }); });
    try {
        if (services().openScanner) {
            co_await services().openScanner();
        } else {
            const QUrl dialog = homeSlotUrl(QStringLiteral("QrScannerDialogWidget.qml"));
            if (dialog.isEmpty())
                qInfo() << "The scanner dialog is not part of this build";
            else
                co_await CVPending::wait(CVRouter::instance()->showDialog(dialog));
        }
    } catch (const std::exception &e) {
        // The failure stops here: the user gets a toast and the caller resumes normally. The code
        // is cleared once more, as the scanner may have stored one before it threw.
        qWarning().noquote() << "The scanner failed:" << e.what();
        state->setScannedQr(nullptr);
        showErrorToast(QString::fromUtf8(e.what()));
    }
}

} // namespace flows
