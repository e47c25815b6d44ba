#include "backend/schema/structs/swap_provider_data_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void SwapProviderDataStruct::visitFields(V &v)
{
    v("swapProvider", &SwapProviderDataStruct::m_swapProvider);
    v("isAvailable", &SwapProviderDataStruct::m_isAvailable);
    v("conversion", &SwapProviderDataStruct::m_conversion);
    v("statusCheckKey", &SwapProviderDataStruct::m_statusCheckKey);
}

StoredMap SwapProviderDataStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm SwapProviderDataStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

SwapProviderDataStructPtr SwapProviderDataStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<SwapProviderDataStruct>(map);
}

bool SwapProviderDataStruct::operator==(const SwapProviderDataStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t SwapProviderDataStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
