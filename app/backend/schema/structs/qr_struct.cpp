/*
 * Supplies the payment code record's map forms, equality and hash from one field table.
 */
#include "backend/schema/structs/qr_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void QrStruct::visitFields(V &v)
{
    v("address", &QrStruct::m_address);
    // No fallback is listed, but amount() reads an unset value as 0.0.
    v("amount", &QrStruct::m_amount);
    v("chain", &QrStruct::m_chain);
    v("memo", &QrStruct::m_memo);
}

StoredMap QrStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm QrStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool QrStruct::operator==(const QrStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t QrStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
