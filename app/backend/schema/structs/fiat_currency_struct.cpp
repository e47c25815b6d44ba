/*
 * Maps a currency entry to its stored keys in one table and leaves writing, reading, comparing and
 * hashing to cvstruct.
 */
#include "backend/schema/structs/fiat_currency_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void FiatCurrencyStruct::visitFields(V &v)
{
    v("currencyAbbreviature", &FiatCurrencyStruct::m_currencyAbbreviature);
    v("currencyName", &FiatCurrencyStruct::m_currencyName);
    v("flagCode", &FiatCurrencyStruct::m_flagCode);
    // The getter returns this optional as it is, so a missing value stays visible to callers; the
    // three strings above read as empty when unset.
    v("fiatAbbreviatureEnum", &FiatCurrencyStruct::m_fiatAbbreviatureEnum);
}

StoredMap FiatCurrencyStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm FiatCurrencyStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

FiatCurrencyStructPtr FiatCurrencyStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<FiatCurrencyStruct>(map);
}

bool FiatCurrencyStruct::operator==(const FiatCurrencyStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t FiatCurrencyStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
