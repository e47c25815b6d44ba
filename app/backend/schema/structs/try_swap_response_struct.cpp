#include "backend/schema/structs/try_swap_response_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void TrySwapResponseStruct::visitFields(V &v)
{
    v("chain", &TrySwapResponseStruct::m_chain);
    v("tokenAmount", &TrySwapResponseStruct::m_tokenAmount);
    v("provider", &TrySwapResponseStruct::m_provider);
    v("amountOut", &TrySwapResponseStruct::m_amountOut);
}

StoredMap TrySwapResponseStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm TrySwapResponseStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool TrySwapResponseStruct::operator==(const TrySwapResponseStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t TrySwapResponseStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
