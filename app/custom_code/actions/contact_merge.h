#pragma once
// Combining the contacts of a wallet's cloud copy with those on the device. Contacts and addresses
// are only ever marked deleted, so a deletion on either side survives the merge.

#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/merge_contact_result_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace pelko::services {

// What a merge tells the device beyond the merged list.
struct ContactMergeDetails
{
    // The device's ids (each naming one of its contacts) that the merged list carries under
    // another id: the copy's, or a fresh one.
    QHash<QString, QString> renamed;
    // Fresh ids given to contacts the copy holds (its id missing or repeated): they are still the
    // copy's contacts, so its deletions reach them until it holds the new id.
    QSet<QString> repaired;
    // Addresses typed on this device (not yet in the copy) into a contact the copy has deleted
    // since: they go with the contact. Each as (the contact's name, the address).
    QList<std::pair<QString, QString>> notKept;
};

// The merged list (local-only contacts, cloud-only contacts, then the common ones in cloud order)
// and whether the cloud copy lacks something the device has (an address, a deletion or an id).
// Contacts match by internalId where it names one contact on each side and the two carry one
// name: one id on two names is two people, whatever addresses they share. The others (id missing,
// repeated on a side as older copies have it, or naming another person) match by content: the
// same alias, and the addresses of one all among the other's; an address in common alone never
// makes two contacts one. A common contact keeps the copy's id where that names one contact, else
// the device's; every contact leaves with an id of its own, the copy's ids kept first (a fresh one
// asks for an upload). Addresses within a contact match by chain and by text as the chain compares
// it (comparableAddress), the device's spelling kept, the entries that carry one syncId first;
// one without a chain joins the single entry of its text whose chain its form allows.
// A deletion reaches only what the device received from the copy, contact by contact and address
// by address: a contact whose id the copy gives the same person, or one the device repaired
// (`repairedHere`, ids it gave to contacts the copy held under a missing or repeated id), and an
// address the copy has held (ContactAddressStruct::inCopy). Content pairs any other contact of
// the device only with a contact of its own state, live with live, and any other address only
// with an entry of its own state: a contact or an address added here never vanishes under a
// deletion another device made of its namesake, and is sent. The merged list's addresses that
// the copy holds are marked so. No side effects.
MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloud, const QList<ContactStructPtr> &local,
                                       const QSet<QString> &repairedHere = {}, ContactMergeDetails *details = nullptr);

// Gives each contact of a list an id of its own, as the merge does: the first holder of an id
// keeps it, a repeated or missing one is replaced by a fresh id (on a copy of the record). For a
// list read from the store, which older versions may have left so. True when an id changed.
bool repairContactIds(QList<ContactStructPtr> &contacts);
// The same on a wallet's list; the fresh ids given to records the copy held (an address of theirs
// is inCopy) are kept with the wallet (repairedContactIds), so that those contacts still take the
// copy's deletions.
bool repairContactIds(WalletStruct &wallet);
// A wallet's list as read from the store: an address an older version kept without its origin
// counts as held by the copy only when the wallet holds no contact change the copy lacks
// (unsyncedContacts); then the ids are repaired as above.
void readStoredContacts(WalletStruct &wallet);

// An address typed here (not inCopy) whose syncId the copy carries reached the copy, though the
// answer to its upload may have been lost: it is the copy's now, and takes the copy's deletions.
void settleSentAddresses(WalletStruct &wallet, const QList<ContactStructPtr> &copy);
// Gives every address of the list that has none a fresh syncId, in place. True when it gave one.
bool giveAddressesSyncIds(const QList<ContactStructPtr> &contacts);

// The ids the wallet repaired and the cloud copy does not hold yet, among its contacts'.
QSet<QString> repairedContactIds(const WalletStruct &wallet);
// Keeps `ids` (those of the wallet's contacts) as the wallet's repaired ids.
void setRepairedContactIds(WalletStruct &wallet, const QSet<QString> &ids);

// A fresh contact id from the system's secure generator, not among `taken`.
QString newContactId(const QSet<QString> &taken);

// The ids merges replaced in this run, in order, so that what holds an id (a contact's page, a
// form open on it) follows its contact to the id a merge gave it. UI thread only.
class ContactIdTrail
{
public:
    // Where the trail ends now; what holds an id keeps this with it.
    static qsizetype mark();
    // The id `id` became through the replacements made since `since`.
    static QString follow(const QString &id, qsizetype since);
    static void record(const QHash<QString, QString> &renamed);
};

} // namespace pelko::services
