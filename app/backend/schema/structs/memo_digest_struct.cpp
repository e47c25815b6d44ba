/*
 * Gives the split memo its map forms, equality and hash from one field table; the record declares
 * no reader from a stored map.
 */
#include "backend/schema/structs/memo_digest_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void MemoDigestStruct::visitFields(V &v)
{
    // No fallbacks are listed, since the constructor fills all six fields.
    v("chain", &MemoDigestStruct::m_chain);
    v("asset", &MemoDigestStruct::m_asset);
    v("destination", &MemoDigestStruct::m_destination);
    v("maxSlip", &MemoDigestStruct::m_maxSlip);
    v("affiliate", &MemoDigestStruct::m_affiliate);
    v("affiliateFee", &MemoDigestStruct::m_affiliateFee);
}

StoredMap MemoDigestStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm MemoDigestStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool MemoDigestStruct::operator==(const MemoDigestStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t MemoDigestStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
