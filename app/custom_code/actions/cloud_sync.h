#pragma once
// The encrypted cloud copy of a wallet's contacts and settings. The copy is filed under the SHA-256
// of the wallet's Bitcoin address and sealed with AES-256-GCM under the first 32 bytes of the
// phrase's BIP-39 seed; writes carry an owner proof from the other 32 bytes, so the backend can
// refuse anyone who does not hold the phrase. The backend never sees a readable contact, setting
// or address.

#include "backend/schema/structs/config_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <chainlib/bytes.h>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class CVAppState;
class SupabaseClient;

namespace pelko::services {

// hex(SHA-256(UTF-8 of the address)), 64 lowercase characters.
QString hashAddressAsWalletId(const QString &address);

// The key material of one synchronisation, wiped when it goes.
struct CloudSyncKeys
{
    chainlib::SecretBytes key;  // bytes 0..31 of the seed
    QString ownerProof;         // hex HMAC-SHA256(bytes 32..63 of the seed, "pelko wallet_configs owner")

    // Blocking (PBKDF2): call on a worker. Throws ChainError("Invalid mnemonic") for a phrase
    // that is not a valid BIP-39 phrase.
    static CloudSyncKeys fromPhrase(const std::string &phrase);
    static CloudSyncKeys fromSeed(chainlib::ByteView seed64);
};

// A copy that cannot be read: malformed hex, wrong sizes, a failed authentication or a payload
// that does not decode.
class CloudCopyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// AES-256-GCM, 12-byte nonce, 16-byte tag, no associated data.
struct SealedBytes
{
    chainlib::Bytes cipher;
    chainlib::Bytes tag;
};
SealedBytes aesGcmSeal(chainlib::ByteView key, chainlib::ByteView nonce, chainlib::ByteView plain);
// Throws CloudCopyError when the tag does not authenticate the data under the key.
chainlib::Bytes aesGcmOpen(chainlib::ByteView key, chainlib::ByteView nonce, chainlib::ByteView cipher,
                           chainlib::ByteView tag);

// The columns of a cloud copy, lowercase hex.
struct SealedCopy
{
    QString data, iv, tag;
};

// The id of the last change of each settings mark (see settingsFieldNames) a copy carries.
using SettingsIds = QHash<QString, QString>;

// What a copy holds.
struct CloudPayload
{
    QList<ContactStructPtr> contacts;
    ConfigDataStructPtr settings;
    // Unset for a copy an older version wrote (it carries no ids).
    std::optional<SettingsIds> settingsIds;
};

// The plain payload: a JSON array of two texts, the JSON array of the contacts' stored texts and
// the settings' stored text. The settings' ids go into that text as "syncIds", which older
// versions pass over; none is written when `ids` is unset (an older version's copy).
QByteArray buildCloudPayload(const QList<ContactStructPtr> &contacts, const ConfigDataStruct &settings,
                             const std::optional<SettingsIds> &ids = std::nullopt);
// Throws CloudCopyError for anything but that form.
CloudPayload decodeCloudPayload(const QByteArray &plain);

// Blocking crypto of a whole copy: call on a worker. Sealing draws a fresh nonce.
SealedCopy sealCloudCopy(chainlib::ByteView key, const QByteArray &plain);
QByteArray openCloudCopy(chainlib::ByteView key, const SealedCopy &copy);

// Settings merge field by field, and the shown-assets list asset by asset. A mark names what a
// change touched: a field by its stored name (ConfigDataStruct's), one shown asset as
// "supportedChains/<asset>" (its chain's name), the whole shown-assets list as "supportedChains".
const QStringList &settingsFieldNames();
// The marks of what differs (defaults applied) between two settings records: each field, and
// each asset whose shown flag differs (an asset a record does not list is shown).
QStringList changedSettingsFields(const ConfigDataStruct &before, const ConfigDataStruct &after);
// Whether two records agree on what a mark covers.
bool sameSettingsMark(const ConfigDataStruct &a, const ConfigDataStruct &b, const QString &mark);
// Sets what a mark covers in `to` as `from` has it; an asset's record is replaced, not changed.
void copySettingsMark(const ConfigDataStruct &from, ConfigDataStruct &to, const QString &mark);
// Adds `fields` to the wallet's unsynced marks (kept with the wallet record).
void markSettingsUnsynced(WalletStruct &wallet, const QStringList &fields);
// The marks on the wallet, in the order they were made; a record that says unsyncedSettings
// without names (older records) marks every field.
QStringList settingsMarks(const WalletStruct &wallet);
QSet<QString> unsyncedSettingsFields(const WalletStruct &wallet);
// Each field from `local` when it is marked in `localWins` or the cloud's record does not set it,
// else from `cloud`: an empty or partial cloud record never blanks the device's settings. The
// shown-assets list is the copy's, each asset marked in `localWins` as the device has it, and
// the assets only the device lists kept; marked whole ("supportedChains"), it is the device's.
ConfigDataStructPtr mergeSettings(const ConfigDataStruct &cloud, const ConfigDataStruct &local,
                                  const QSet<QString> &localWins);

// Settles the marks of an upload whose answer never came (WalletStruct::sentSettings), now that
// the copy has been read: a mark whose value was changed on the device since it was sent, or that
// was set after, stays; so does one the upload did not land. Where the copy and the upload carry
// ids, the copy's id says it: the id sent (landed), the id read before the upload (not landed),
// another (another device's later change: it stands, even when it chose the value from before
// again). A copy without ids (an older version's) is read by value: the field as it was before the
// upload means not landed. The upload's record goes with it.
void settleSentSettings(WalletStruct &wallet, const ConfigDataStruct &copy,
                        const std::optional<SettingsIds> &copyIds = std::nullopt);

// Gives a wallet read from the store the meaning of its sync marks (WalletStruct::unreadableMarks
// and the addresses' origins). A mark present but unreadable counts as set: a contacts mark, an
// address's origin or the repaired ids mark the contacts unsynced (their addresses count as typed
// here); a settings mark or anything of an open upload marks every settings field unsynced and
// closes the upload; a settings base lets no change back lift a mark. A pending "yes" that does
// not read is none (its switches are held off): a guess never turns on a switch the user set off. The worst case is one upload more. That meaning lives in memory: the marks' stored texts
// are kept until the app sets them anew. Then the contacts are read as readStoredContacts does.
// Answers the marks that did not read.
QStringList readStoredSyncState(WalletStruct &wallet);

// Who hears of addresses typed here that a synchronisation found inside a contact another device
// deleted (ContactMergeDetails::notKept): the screens install the telling; unset, they are logged.
using AddressesNotKeptListener = std::function<void(const QList<std::pair<QString, QString>> &)>;
void setAddressesNotKeptListener(AddressesNotKeptListener listener);

// How many synchronisations have succeeded in this run of the application: a failure seen after
// the count moved on belongs to a new episode.
int successfulSyncCount();

struct CloudSyncResult
{
    enum class Status {
        Synced,         // every step ran (the upload too, when one was due)
        Failed,         // a step failed; what it left is described in message
        OwnerConflict,  // the backend refused a write: the copy is bound to another owner proof
        Unreadable,     // the copy cannot be read with this wallet's phrase (another owner's, or
                        // damaged) and was left as it is; only the user may replace it
        WalletChanged,  // the wallet it was asked for left the list, was switched away from or locked
                        // (WalletWork): nothing is read, merged, marked or sent after
    };
    Status status = Status::Synced;
    QString message;     // empty when synced
    bool uploaded = false;
};

// One synchronisation of the wallet current when it is asked for (see the header comment and the
// overload in wallet_work.h). Never throws: failures are logged and answered in the result. Runs
// one at a time, and acts only for that wallet. The phrase is wiped here. `client` defaults to the
// started backend.
// A deletion (either disable flag) changes the wallet's sync flags only once every cloud write
// has succeeded; after a failure they stay as they were, in memory and in the store.
// The cloud's settings are merged field by field (mergeSettings): the fields marked unsynced on
// the wallet (all of them with `keepLocalConfig`) keep the device's value. A wallet marked with
// unsynced settings or contacts uploads them, and loses a mark once the upload went through
// carrying the value it still holds.
QCoro::Task<CloudSyncResult> syncWalletConfigs(CVAppState *state, QString phrase, bool keepLocalConfig,
                                               bool disableConfigs, bool disableContacts, bool activate,
                                               const SupabaseClient *client = nullptr);

// A failed synchronisation as an exception, for the callers that report it their own way.
class CloudSyncFailure : public std::runtime_error
{
public:
    CloudSyncFailure(CloudSyncResult::Status status, const QString &message)
        : std::runtime_error(message.toStdString()), m_status(status)
    {
    }
    CloudSyncResult::Status status() const { return m_status; }

private:
    CloudSyncResult::Status m_status;
};

// A plain synchronisation (no flag given) that throws CloudSyncFailure when it failed or the
// backend refused its writes: the unlock's and a newly built wallet's.
QCoro::Task<> syncWalletConfigsOrThrow(CVAppState *state, QString phrase, const SupabaseClient *client = nullptr);

} // namespace pelko::services
