/*
 * Ties each stored key of the chain record to its member in one table, and passes the record to
 * the shared cvstruct helpers for storing, reading, comparing and hashing. A member left out of
 * the table is unknown to those helpers, even though its getter and setter work.
 */
#include "backend/schema/structs/chain_data_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void ChainDataStruct::visitFields(V &v)
{
    v("name", &ChainDataStruct::m_name);
    v("abbreviation", &ChainDataStruct::m_abbreviation);
    v("logo", &ChainDataStruct::m_logo);
    v("id", &ChainDataStruct::m_id);
    v("factoryName", &ChainDataStruct::m_factoryName);
    v("fiatRate", &ChainDataStruct::m_fiatRate);
    v("indexerID", &ChainDataStruct::m_indexerID);
    v("scannerPrefix", &ChainDataStruct::m_scannerPrefix);
    v("conversion", &ChainDataStruct::m_conversion);
    v("defaultQuoteSwapAddress", &ChainDataStruct::m_defaultQuoteSwapAddress);
    v("percent24h", &ChainDataStruct::m_percent24h);
    v("volume24", &ChainDataStruct::m_volume24);
    v("swapProviders", &ChainDataStruct::m_swapProviders);
    v("shareUrlId", &ChainDataStruct::m_shareUrlId);
    // The extra true is the same default that isSelected() falls back to. The two must change
    // together, because equality applies defaults and would otherwise disagree with what the
    // getter reports.
    v("isSelected", &ChainDataStruct::m_isSelected, true);
    v("parent", &ChainDataStruct::m_parent);
    v("feeToken", &ChainDataStruct::m_feeToken);
    v("marketCap", &ChainDataStruct::m_marketCap);
    v("halted", &ChainDataStruct::m_halted);
    v("primaryChainColor", &ChainDataStruct::m_primaryChainColor);
}

StoredMap ChainDataStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm ChainDataStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

ChainDataStructPtr ChainDataStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<ChainDataStruct>(map);
}

bool ChainDataStruct::operator==(const ChainDataStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t ChainDataStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
