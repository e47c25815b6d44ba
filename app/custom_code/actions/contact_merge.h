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
// and whether the cloud copy lacks something the device has (an address, a deletion, a name or an
// id). Contacts match by internalId where it names one contact on each side and the two share a
// name or an address; the others (id missing, or repeated on a side as older copies have it)
// match by content: the same alias, and the addresses of one all among the other's. A common
// contact keeps the copy's id where that names one contact, else the device's; every contact
// leaves with an id of its own (a fresh one asks for an upload). Addresses within a contact match
// by text and chain; one without a chain joins the single entry of its text whose chain its form
// allows. No side effects.
MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloud, const QList<ContactStructPtr> &local);

// A fresh contact id from the system's secure generator, not among `taken`.
QString newContactId(const QSet<QString> &taken);

} // namespace pelko::services
