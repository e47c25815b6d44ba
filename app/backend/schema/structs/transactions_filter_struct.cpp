#include "backend/schema/structs/transactions_filter_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void TransactionsFilterStruct::visitFields(V &v)
{
    v("tokens", &TransactionsFilterStruct::m_tokens);
    v("categories", &TransactionsFilterStruct::m_categories);
    v("defaultTokens", &TransactionsFilterStruct::m_defaultTokens);
    v("defaultCategories", &TransactionsFilterStruct::m_defaultCategories);
}

StoredMap TransactionsFilterStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm TransactionsFilterStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

TransactionsFilterStructPtr TransactionsFilterStruct::fromSerializableMap(const QJsonObject &map)
{
    return cvstruct::read<TransactionsFilterStruct>(map);
}

bool TransactionsFilterStruct::operator==(const TransactionsFilterStruct &other) const
{
    return cvstruct::equal(*this, other);
}

size_t TransactionsFilterStruct::hashCode() const
{
    return cvstruct::hash(*this);
}

void TransactionsFilterStruct::updateTokens(const std::function<void(QList<Chains> &)> &change)
{
    if (!m_tokens)
        m_tokens = QList<Chains>();
    change(*m_tokens);
}
