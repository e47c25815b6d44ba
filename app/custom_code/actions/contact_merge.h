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
// and whether the cloud copy lacks something the device has. Contacts match by internalId,
// addresses within a contact by their text. No side effects: the inputs are left as they are.
MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloud, const QList<ContactStructPtr> &local);

// A fresh contact id from the system's secure generator, not among `taken`.
QString newContactId(const QSet<QString> &taken);

// Gives every contact without an id, and every contact after the first that repeats an id, a new
// unique id (the contact object is replaced, the list keeps its order). True when any changed.
bool assignUniqueContactIds(QList<ContactStructPtr> &contacts);

} // namespace pelko::services
