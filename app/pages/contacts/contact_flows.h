#pragma once
// The flows of the address book: the new-contact form (after the cloud-copy question of
// pages/sync/sync_flows.h) and the one scan every screen uses. Each outside step is a hook so that
// tests run the flows with recording fakes; an unset hook is the application's own.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
}

struct ContactFlowServices
{
    // The new-contact form: a dialog when `desktop`, else a sheet; completes when it closes.
    std::function<QCoro::Task<>(bool desktop, QString initialAddress, ChainDataStructPtr initialAsset)>
        openAddContactForm;
    // The scanner; leaves the decoded code in the state's scannedQr. May throw.
    std::function<QCoro::Task<>()> openScanner;
    std::function<int()> windowWidth;
    // Whether the chain accepts the address; may throw (an asset no chain object answers to).
    std::function<QCoro::Task<bool>(QString address, ChainDataStructPtr chain)> validateAddress;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;

    static ContactFlowServices &current();
    // The state of the sync flows (SyncFlowServices::appState).
    CVAppState *appState() const;
    QCoro::Task<bool> runValidateAddress(QString address, ChainDataStructPtr chain) const;
    pelko::platform::Clipboard *clipboardOrSystem() const;
    int currentWindowWidth() const;
};

namespace flows {

// Opens the new-contact form (asking about the cloud copy first when the wallet was never asked).
// Nothing without a wallet.
QCoro::Task<> addContact(QString initialAddress = {}, ChainDataStructPtr initialAsset = {});

// Reads a payment code into the state's scannedQr (empty when nothing was read); scanInProgress
// is set meanwhile and cleared however the scan ends.
QCoro::Task<> scanQr();

} // namespace flows
