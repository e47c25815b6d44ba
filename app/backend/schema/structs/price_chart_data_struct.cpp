/*
 * Supplies a chart point's map forms, equality and hash from one field table.
 */
#include "backend/schema/structs/price_chart_data_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void PriceChartDataStruct::visitFields(V &v)
{
    v("value", &PriceChartDataStruct::m_value);
    // An unset date reads as 0 through date(), which is also the epoch itself; hasDate() tells
    // them apart.
    v("date", &PriceChartDataStruct::m_date);
}

StoredMap PriceChartDataStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm PriceChartDataStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

bool PriceChartDataStruct::operator==(const PriceChartDataStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t PriceChartDataStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
