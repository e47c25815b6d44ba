#include "backend/schema/structs/contact_address_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void ContactAddressStruct::visitFields(V &v)
{
    v("chain", &ContactAddressStruct::m_chain);
    v("address", &ContactAddressStruct::m_address);
    v("deleted", &ContactAddressStruct::m_deleted);
}

StoredMap ContactAddressStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm ContactAddressStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

ContactAddressStructPtr ContactAddressStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<ContactAddressStruct>(map);
}

bool ContactAddressStruct::operator==(const ContactAddressStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t ContactAddressStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
