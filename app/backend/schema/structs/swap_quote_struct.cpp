#include "backend/schema/structs/swap_quote_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void SwapQuoteStruct::visitFields(V &v)
{
    v("memo", &SwapQuoteStruct::m_memo);
    v("amountOut", &SwapQuoteStruct::m_amountOut);
    v("expiresAt", &SwapQuoteStruct::m_expiresAt);
    v("inboundAddress", &SwapQuoteStruct::m_inboundAddress);
    v("fees", &SwapQuoteStruct::m_fees);
    v("errorMsg", &SwapQuoteStruct::m_errorMsg);
    v("asset", &SwapQuoteStruct::m_asset);
    v("swapProvider", &SwapQuoteStruct::m_swapProvider);
}

StoredMap SwapQuoteStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm SwapQuoteStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool SwapQuoteStruct::operator==(const SwapQuoteStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t SwapQuoteStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
