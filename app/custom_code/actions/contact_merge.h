#pragma once
// Combining the contacts of a wallet's cloud copy with those on the device. Contacts and addresses
// are only ever marked deleted, so a deletion on either side survives the merge.

#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/merge_contact_result_struct.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pelko::services {

// The merged list (local-only contacts, cloud-only contacts, then the common ones in cloud order)
// and whether the cloud copy lacks something the device has (an address, a deletion or an id).
// Contacts match by internalId where it names one contact on each side and the two carry one
// name: one id on two names is two people, whatever addresses they share. The others (id missing,
// repeated on a side as older copies have it, or naming another person) match by content: the
// same alias, and the addresses of one all among the other's; an address in common alone never
// makes two contacts one. A common contact keeps the copy's id where that names one contact, else
// the device's; every contact leaves with an id of its own, the copy's ids kept first (a fresh one
// asks for an upload). Addresses within a contact match by chain and by text as the chain compares
// it (comparableAddress), the device's spelling kept; one without a chain joins the single entry
// of its text whose chain its form allows. No side effects.
MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloud, const QList<ContactStructPtr> &local);

// Gives each contact of a list an id of its own, as the merge does: the first holder of an id
// keeps it, a repeated or missing one is replaced by a fresh id (on a copy of the record). For a
// list read from the store, which older versions may have left so. True when an id changed.
bool repairContactIds(QList<ContactStructPtr> &contacts);

// A fresh contact id from the system's secure generator, not among `taken`.
QString newContactId(const QSet<QString> &taken);

} // namespace pelko::services
