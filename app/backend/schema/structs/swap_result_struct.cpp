#include "backend/schema/structs/swap_result_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void SwapResultStruct::visitFields(V &v)
{
    v("trackerUrl", &SwapResultStruct::m_trackerUrl);
    v("txHash", &SwapResultStruct::m_txHash);
    v("inputChain", &SwapResultStruct::m_inputChain);
    v("outputChain", &SwapResultStruct::m_outputChain);
    v("error", &SwapResultStruct::m_error);
    v("pending", &SwapResultStruct::m_pending);
}

StoredMap SwapResultStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm SwapResultStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool SwapResultStruct::operator==(const SwapResultStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t SwapResultStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
