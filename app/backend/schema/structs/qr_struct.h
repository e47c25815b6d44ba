/*
 * Carries what a payment code held, with each field free to be unset. A new record has nothing
 * set, and setters fill it in, returning the record so calls can be chained. Callers should ask
 * the has methods what was present, because the address, amount and memo getters turn unset into
 * an empty string or zero.
 */
#pragma once
// A decoded payment code; an undecodable code gives an empty record.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QString>
#include <memory>
#include <optional>

class QrStruct;
using QrStructPtr = std::shared_ptr<QrStruct>;

class QrStruct final : public BaseStruct
{
public:
    QrStruct() = default;

    QString address() const { return m_address.value_or(QString()); }
    // An empty QString still counts as set; pass std::nullopt to clear the field.
    QrStruct &setAddress(std::optional<QString> value)
    {
        m_address = std::move(value);
        return *this;
    }
    bool hasAddress() const { return m_address.has_value(); }

    // Zero can mean two things: after setAmount(0.0) hasAmount() is true, while on a new record it
    // is false, and amount() gives 0.0 for both.
    double amount() const { return m_amount.value_or(0.0); }
    QrStruct &setAmount(std::optional<double> value)
    {
        m_amount = std::move(value);
        return *this;
    }
    bool hasAmount() const { return m_amount.has_value(); }

    // No fallback chain is substituted, so check for std::nullopt before using the value.
    std::optional<Chains> chain() const { return m_chain; }
    QrStruct &setChain(std::optional<Chains> value)
    {
        m_chain = std::move(value);
        return *this;
    }
    bool hasChain() const { return m_chain.has_value(); }

    QString memo() const { return m_memo.value_or(QString()); }
    QrStruct &setMemo(std::optional<QString> value)
    {
        m_memo = std::move(value);
        return *this;
    }
    bool hasMemo() const { return m_memo.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("QrStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const QrStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_address;
    std::optional<double> m_amount;
    std::optional<Chains> m_chain;
    std::optional<QString> m_memo;
};

inline size_t qHash(const QrStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
