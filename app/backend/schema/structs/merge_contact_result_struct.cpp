/*
 * Supplies the merge outcome's map forms, equality and hash from a table of its two fields, both
 * set by the constructor.
 */
#include "backend/schema/structs/merge_contact_result_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void MergeContactResultStruct::visitFields(V &v)
{
    v("mergedContacts", &MergeContactResultStruct::m_mergedContacts);
    // Counts in equality too: the same list with a different flag is a different result.
    v("updateSupabase", &MergeContactResultStruct::m_updateSupabase);
}

StoredMap MergeContactResultStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm MergeContactResultStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool MergeContactResultStruct::operator==(const MergeContactResultStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t MergeContactResultStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
