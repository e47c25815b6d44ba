#pragma once
// The history filter: tokens and categories shown (empty shows all) and two carried flags.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TransactionsFilterStruct;
using TransactionsFilterStructPtr = std::shared_ptr<TransactionsFilterStruct>;

class TransactionsFilterStruct final : public BaseStruct
{
public:
    TransactionsFilterStruct() = default;

    const QList<Chains> &tokens() const { return m_tokens ? *m_tokens : cvstruct::emptyList<Chains>(); }
    TransactionsFilterStruct &setTokens(std::optional<QList<Chains>> value)
    {
        m_tokens = std::move(value);
        return *this;
    }
    bool hasTokens() const { return m_tokens.has_value(); }

    const QList<TransactionCategories> &categories() const { return m_categories ? *m_categories : cvstruct::emptyList<TransactionCategories>(); }
    TransactionsFilterStruct &setCategories(std::optional<QList<TransactionCategories>> value)
    {
        m_categories = std::move(value);
        return *this;
    }
    bool hasCategories() const { return m_categories.has_value(); }

    bool defaultTokens() const { return m_defaultTokens.value_or(false); }
    TransactionsFilterStruct &setDefaultTokens(std::optional<bool> value)
    {
        m_defaultTokens = std::move(value);
        return *this;
    }
    bool hasDefaultTokens() const { return m_defaultTokens.has_value(); }

    bool defaultCategories() const { return m_defaultCategories.value_or(false); }
    TransactionsFilterStruct &setDefaultCategories(std::optional<bool> value)
    {
        m_defaultCategories = std::move(value);
        return *this;
    }
    bool hasDefaultCategories() const { return m_defaultCategories.has_value(); }

    // Changes the token list in place, storing a new empty list first when unset.
    void updateTokens(const std::function<void(QList<Chains> &)> &change);

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("TransactionsFilterStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static TransactionsFilterStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const TransactionsFilterStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QList<Chains>> m_tokens;
    std::optional<QList<TransactionCategories>> m_categories;
    std::optional<bool> m_defaultTokens;
    std::optional<bool> m_defaultCategories;
};

inline size_t qHash(const TransactionsFilterStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
