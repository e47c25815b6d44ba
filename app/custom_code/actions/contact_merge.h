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
// and whether the cloud copy lacks something the device has. Contacts match by internalId; one
// whose id is missing or repeats an earlier one on its side matches by alias and addresses, and
// leaves with the other side's id or a fresh one (which asks for an upload). Addresses within a
// contact match by text and chain. No side effects: the inputs are left as they are.
MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloud, const QList<ContactStructPtr> &local);

// A fresh contact id from the system's secure generator, not among `taken`.
QString newContactId(const QSet<QString> &taken);

} // namespace pelko::services
