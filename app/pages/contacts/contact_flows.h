#pragma once
// The flows between the contact and settings screens and the cloud copy or the shared dialogs:
// the one-time question about the cloud copy, a synchronisation behind the password, the
// new-contact form and the one scan every screen uses. Each outside step is a hook so that tests
// run the flows with recording fakes; an unset hook is the application's own.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "custom_code/actions/cloud_sync.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CVAppState;
class SupabaseClient;
namespace pelko::platform {
class Clipboard;
}

// The two flags of a wallet's cloud row; both set mean the user deleted the cloud copy.
struct CloudRowFlags
{
    bool ignoreContacts = false;
    bool ignoreConfigs = false;
};

struct ContactFlowServices
{
    // The homes' state (HomeServices::appState) when unset.
    CVAppState *state = nullptr;
    // The started backend when unset (tests of the real backend hand their own).
    const SupabaseClient *backend = nullptr;

    // The rows of the cloud table filed under the wallet id. May throw.
    std::function<QCoro::Task<QList<CloudRowFlags>>(QString walletId)> readCloudRows;
    std::function<QCoro::Task<>(QString title, QString text)> showInfoDialog;
    // True for the confirm caption, false for the other, nothing when tapped away.
    std::function<QCoro::Task<std::optional<bool>>(QString title, QString text, QString yes, QString no)>
        showConfirmDialog;
    // Stores the wallet list. Throws on a failed write.
    std::function<QCoro::Task<bool>(QList<WalletStructPtr>)> storeWallets;
    // Leaves the phrase in the state's temporary phrase; true when it did.
    std::function<QCoro::Task<bool>(QString buttonText, QString description)> askForPhrase;
    std::function<QCoro::Task<pelko::services::CloudSyncResult>(QString phrase, bool keepLocal, bool activate)>
        syncWalletConfigs;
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
    CVAppState *appState() const;
    QCoro::Task<bool> runValidateAddress(QString address, ChainDataStructPtr chain) const;
    pelko::platform::Clipboard *clipboardOrSystem() const;
    int currentWindowWidth() const;
};

namespace flows {

// Asks once per wallet about the cloud copy, records that it asked, then synchronises when the
// wallet wants the copy. A backend that cannot be read, or a wallet with no Bitcoin account, is
// reported and leaves the wallet not asked, so the question comes again later.
QCoro::Task<> askForSynchronization();

// Obtains the phrase behind the password and synchronises with it; the phrase leaves the state's
// temporary phrase again on every path. True when the synchronisation ran and succeeded.
QCoro::Task<bool> syncWalletInfo(QString description, bool keepLocalConfig, bool activate = false);

// Stores the state's wallet list through the services' hook (the device's store when unset); a
// failed write is logged under `what` and shown, and answers false.
QCoro::Task<bool> storeWalletList(CVAppState *state, QString what);

// What the user reads when a change the synchronisation did not carry is kept on the device,
// marked on the wallet for the next synchronisation.
inline const QString kSyncLaterText = QStringLiteral("Your change is saved on this device and will be synchronised later.");

// Opens the new-contact form (asking about the cloud copy first when the wallet was never asked).
// Nothing without a wallet.
QCoro::Task<> addContact(QString initialAddress = {}, ChainDataStructPtr initialAsset = {});

// Reads a payment code into the state's scannedQr (empty when nothing was read); scanInProgress
// is set meanwhile and cleared however the scan ends.
QCoro::Task<> scanQr();

} // namespace flows
