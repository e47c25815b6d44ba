/*
 * Ties a contact to its stored keys through one table, and leaves writing, reading, comparing and
 * hashing to cvstruct.
 */
#include "backend/schema/structs/contact_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void ContactStruct::visitFields(V &v)
{
    // These names are the stored format: after a rename, values saved under the old key would no
    // longer be found.
    v("addresses", &ContactStruct::m_addresses);
    v("photoUrl", &ContactStruct::m_photoUrl);
    v("internalId", &ContactStruct::m_internalId);
    v("alias", &ContactStruct::m_alias);
    v("deleted", &ContactStruct::m_deleted);
}

StoredMap ContactStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm ContactStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

ContactStructPtr ContactStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<ContactStruct>(map);
}

bool ContactStruct::operator==(const ContactStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t ContactStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
