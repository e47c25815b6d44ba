#include "backend/schema/structs/swap_fees_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void SwapFeesStruct::visitFields(V &v)
{
    v("asset", &SwapFeesStruct::m_asset);
    v("affiliate", &SwapFeesStruct::m_affiliate);
    v("outbound", &SwapFeesStruct::m_outbound);
    v("liquidity", &SwapFeesStruct::m_liquidity);
    v("slippageBps", &SwapFeesStruct::m_slippageBps);
    v("totalBps", &SwapFeesStruct::m_totalBps);
    v("total", &SwapFeesStruct::m_total);
    v("lpTier", &SwapFeesStruct::m_lpTier, 0.03);
    v("providerFee", &SwapFeesStruct::m_providerFee);
    v("networkFee", &SwapFeesStruct::m_networkFee);
}

StoredMap SwapFeesStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm SwapFeesStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool SwapFeesStruct::operator==(const SwapFeesStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t SwapFeesStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
