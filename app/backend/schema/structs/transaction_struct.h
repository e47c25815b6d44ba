#pragma once
// One history entry: hash, amount in token units (negative when sent), fee, date, recipients,
// senders and chain.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TransactionStruct;
using TransactionStructPtr = std::shared_ptr<TransactionStruct>;

class TransactionStruct final : public BaseStruct
{
public:
    TransactionStruct() = default;

    QString id() const { return m_id.value_or(QString()); }
    TransactionStruct &setId(std::optional<QString> value)
    {
        m_id = std::move(value);
        return *this;
    }
    bool hasId() const { return m_id.has_value(); }

    double amount() const { return m_amount.value_or(0.0); }
    TransactionStruct &setAmount(std::optional<double> value)
    {
        m_amount = std::move(value);
        return *this;
    }
    bool hasAmount() const { return m_amount.has_value(); }

    double fee() const { return m_fee.value_or(0.0); }
    TransactionStruct &setFee(std::optional<double> value)
    {
        m_fee = std::move(value);
        return *this;
    }
    bool hasFee() const { return m_fee.has_value(); }

    std::optional<QDateTime> date() const { return m_date; }
    TransactionStruct &setDate(std::optional<QDateTime> value)
    {
        m_date = std::move(value);
        return *this;
    }
    bool hasDate() const { return m_date.has_value(); }

    const QStringList &to() const { return m_to ? *m_to : cvstruct::emptyList<QString>(); }
    TransactionStruct &setTo(std::optional<QStringList> value)
    {
        m_to = std::move(value);
        return *this;
    }
    bool hasTo() const { return m_to.has_value(); }

    const QStringList &from() const { return m_from ? *m_from : cvstruct::emptyList<QString>(); }
    TransactionStruct &setFrom(std::optional<QStringList> value)
    {
        m_from = std::move(value);
        return *this;
    }
    bool hasFrom() const { return m_from.has_value(); }

    std::optional<Chains> chain() const { return m_chain; }
    TransactionStruct &setChain(std::optional<Chains> value)
    {
        m_chain = std::move(value);
        return *this;
    }
    bool hasChain() const { return m_chain.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("TransactionStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static TransactionStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const TransactionStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_id;
    std::optional<double> m_amount;
    std::optional<double> m_fee;
    std::optional<QDateTime> m_date;
    std::optional<QStringList> m_to;
    std::optional<QStringList> m_from;
    std::optional<Chains> m_chain;
};

inline size_t qHash(const TransactionStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
