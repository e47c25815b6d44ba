#include "backend/schema/structs/supported_swap_provider_data_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void SupportedSwapProviderDataStruct::visitFields(V &v)
{
    v("swapProvider", &SupportedSwapProviderDataStruct::m_swapProvider);
    v("statusCheckUrl", &SupportedSwapProviderDataStruct::m_statusCheckUrl);
    v("name", &SupportedSwapProviderDataStruct::m_name);
}

StoredMap SupportedSwapProviderDataStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm SupportedSwapProviderDataStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool SupportedSwapProviderDataStruct::operator==(const SupportedSwapProviderDataStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t SupportedSwapProviderDataStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
