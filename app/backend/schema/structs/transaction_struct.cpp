#include "backend/schema/structs/transaction_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void TransactionStruct::visitFields(V &v)
{
    v("id", &TransactionStruct::m_id);
    v("amount", &TransactionStruct::m_amount);
    v("fee", &TransactionStruct::m_fee);
    v("date", &TransactionStruct::m_date);
    v("to", &TransactionStruct::m_to);
    v("from", &TransactionStruct::m_from);
    v("chain", &TransactionStruct::m_chain);
}

StoredMap TransactionStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm TransactionStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

TransactionStructPtr TransactionStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<TransactionStruct>(map);
}

bool TransactionStruct::operator==(const TransactionStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t TransactionStruct::hashCode() const
{
    return cvstruct::hash(*this);
}
