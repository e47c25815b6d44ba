/*
 * Supplies the send outcome's map forms, equality and hash from one field table.
 */
#include "backend/schema/structs/send_result_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void SendResultStruct::visitFields(V &v)
{
    v("hash", &SendResultStruct::m_hash);
    v("error", &SendResultStruct::m_error);
    // The record has no has method for this field, so callers of pending() see unset and false
    // alike.
    v("pending", &SendResultStruct::m_pending);
}

StoredMap SendResultStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm SendResultStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool SendResultStruct::operator==(const SendResultStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t SendResultStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
