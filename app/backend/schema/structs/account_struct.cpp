/*
 * Names the account record's stored keys once, in a field table, and hands storing, reading,
 * comparing and hashing to the shared cvstruct helpers. The one rule worked out here is which
 * base-unit text counts as usable.
 */
#include "backend/schema/structs/account_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void AccountStruct::visitFields(V &v)
{
    v("chain", &AccountStruct::m_chain);
    v("address", &AccountStruct::m_address);
    v("balance", &AccountStruct::m_balance);
    v("balanceBaseUnits", &AccountStruct::m_balanceBaseUnits);
    v("publicKey", &AccountStruct::m_publicKey);
    v("transactions", &AccountStruct::m_transactions);
}

std::optional<QString> AccountStruct::balanceBaseUnits() const
{
    // An empty text has to be turned away here, since the digit loop below would find nothing to
    // reject in it.
    if (!m_balanceBaseUnits || m_balanceBaseUnits->isEmpty() || m_balanceBaseUnits->size() > 100)
        return std::nullopt;
    // "-5", "1.5" and "1e18" each give no value, while "007" passes with its zeros kept.
    for (const QChar c : *m_balanceBaseUnits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return m_balanceBaseUnits;
}

StoredMap AccountStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm AccountStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

AccountStructPtr AccountStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<AccountStruct>(map);
}

bool AccountStruct::operator==(const AccountStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t AccountStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
