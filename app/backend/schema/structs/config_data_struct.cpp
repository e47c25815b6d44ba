/*
 * Binds the wallet settings record to its stored form through one field table; writing, reading,
 * comparing and hashing are each a single cvstruct call.
 */
#include "backend/schema/structs/config_data_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void ConfigDataStruct::visitFields(V &v)
{
    // Each fallback here repeats the value_or of its getter, so change both together: an unset
    // fiat has to mean USD on either path.
    v("defaultFiat", &ConfigDataStruct::m_defaultFiat, Fiats::USD);
    v("defaultInputCrypto", &ConfigDataStruct::m_defaultInputCrypto, Chains::Bitcoin);
    v("defaultOutputCrypto", &ConfigDataStruct::m_defaultOutputCrypto, Chains::Bitcoin);
    v("supportedChains", &ConfigDataStruct::m_supportedChains);
}

StoredMap ConfigDataStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm ConfigDataStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

ConfigDataStructPtr ConfigDataStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<ConfigDataStruct>(map);
}

bool ConfigDataStruct::operator==(const ConfigDataStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t ConfigDataStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
