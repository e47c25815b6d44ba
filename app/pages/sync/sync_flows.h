#pragma once
// The flows between the screens (contacts, settings) and the wallet's cloud copy: the one-time
// question about the copy, a synchronisation behind the password, the wallet-list store and the
// one message of a failure episode. Each outside step is a hook so that tests run the flows with
// recording fakes; an unset hook is the application's own.

#include "backend/schema/structs/wallet_struct.h"
#include "custom_code/actions/cloud_sync.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class CVAppState;
class SupabaseClient;

// The two flags of a wallet's cloud row; both set mean the user deleted the cloud copy.
struct CloudRowFlags
{
    bool ignoreContacts = false;
    bool ignoreConfigs = false;
};

struct SyncFlowServices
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

    static SyncFlowServices &current();
    CVAppState *appState() const;
};

namespace flows {

// Asks once per wallet about the cloud copy, records that it asked, then synchronises when the
// wallet wants the copy. A backend that cannot be read, or a wallet with no Bitcoin account, is
// reported once per failure episode and leaves the wallet not asked, so the question comes again
// later. "Yes" to taking a deleted copy up again turns the wallet's synchronisation on and holds
// (syncActivationPending) until a synchronisation has done it.
QCoro::Task<> askForSynchronization();

// How a synchronisation that did not happen is told: an error toast (a synchronisation the user
// asked for), or, for a change already kept on the device, the one line of the failure episode.
enum class SyncFailureReport { ErrorToast, KeptForLater };

// Obtains the phrase behind the password and synchronises with it; the phrase leaves the state's
// temporary phrase again on every path. An unlock on the way runs no synchronisation of its own.
// True when the synchronisation ran and succeeded.
QCoro::Task<bool> syncWalletInfo(QString description, bool keepLocalConfig, bool activate = false,
                                 SyncFailureReport report = SyncFailureReport::ErrorToast);

// Stores the state's wallet list through the services' hook (the device's store when unset); a
// failed write is logged under `what` and shown, and answers false.
QCoro::Task<bool> storeWalletList(CVAppState *state, QString what);

// What the user reads once per failure episode (until a synchronisation succeeds) when changes
// the synchronisation did not carry are kept on the device for the next one.
inline const QString kSyncLaterText =
    QStringLiteral("Your changes are kept on this device and will be synchronised later.");

// Whether a synchronisation failure is the first of its episode (nothing told since the last
// successful synchronisation, through these flows or any other caller); from here the episode
// counts as told. Every road that tells of a failed synchronisation asks this first, so that one
// outage is told once.
bool firstFailureOfEpisode();
// Shows kSyncLaterText for the first failure of an episode.
void reportKeptForLater();

// What the user reads when the backend refuses the wallet's writes for good: the copy is bound
// to another owner proof, and no waiting mends that.
inline const QString kOwnerConflictText =
    QStringLiteral("This wallet's cloud copy belongs to another owner: your contacts and settings stay on this "
                   "device and will not be synchronised.");

// What the user reads when a copy filed under this wallet cannot be read with its phrase (another
// owner's, or damaged): it stays as it is, and no waiting mends that.
inline const QString kUnreadableCopyText =
    QStringLiteral("This wallet's cloud copy cannot be read: your contacts and settings stay on this device and are "
                   "not synchronised.");

// What the user reads when a synchronisation they asked for did not happen (the cause, which may
// be the backend's own text, goes to the log).
inline const QString kSyncFailedText = QStringLiteral("Couldn't sync data");

// What the user reads of a failure to read the cloud copy's status: the backend's or the network's
// own text (SupabaseError) is for the log, and reads as kSyncFailedText; the wallet's own reasons
// are said as they are.
QString statusReadFailureText(const std::exception &error);

// Tells a synchronisation that ran and failed: an owner conflict or an unreadable copy in its own
// words, once (until a synchronisation succeeds) unless the user asked for this one; anything
// else as `report` says.
void reportSyncFailure(const pelko::services::CloudSyncResult &result, SyncFailureReport report);
// The same for a synchronisation that ran on its own (the unlock's, a new wallet's) and threw:
// `text` for the first failure of an episode.
void reportSyncFailure(const std::exception &error, const QString &text);
// Ends the failure episode (a synchronisation succeeded): the next failure is told again.
void endFailureEpisode();

// A wallet whose stored data did not read in part (WalletStruct::unreadableParts): its name
// in the words that name it ("the wallet "Main"", or by its place when the name is what did not
// read) and the parts.
struct KeptStoredParts
{
    QString wallet;
    QStringList parts;
};
// What the user reads of those parts: named by wallet and part, kept as stored.
QString keptStoredPartsText(const QList<KeptStoredParts> &wallets);
// Tells the parts of the wallets in memory that the user has not been told of yet, as an error
// toast that stays long enough to be read, and stores what was told so that each part is told
// once (a failed write is logged; the part is then told again at the next start). Named by the
// wallet's name, or its place when the name is what did not read.
QCoro::Task<> reportKeptStoredParts(CVAppState *state);

} // namespace flows
