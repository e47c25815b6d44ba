#include "backend/schema/structs/contact_address_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void ContactAddressStruct::visitFields(V &v)
{
    v("chain", &ContactAddressStruct::m_chain);
    v("address", &ContactAddressStruct::m_address);
    v("deleted", &ContactAddressStruct::m_deleted);
    v("inCopy", &ContactAddressStruct::m_inCopy, true);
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

// Two records are one address when chain, text and deletion agree: where the device got it from
// is its own bookkeeping.
bool ContactAddressStruct::operator==(const ContactAddressStruct &other) const
{
    ContactAddressStruct a(*this), b(other);
    a.m_inCopy.reset();
    b.m_inCopy.reset();
    return cvstruct::equal(a, b);
}

size_t ContactAddressStruct::hashCode() const
{
    ContactAddressStruct a(*this);
    a.m_inCopy.reset();
    return cvstruct::hash(a);
}
