#pragma once
// The outcome of a send: the transaction hash, or the error text. A send that was broadcast but
// not confirmed within the wait carries its hash and `pending`: it went out and may still confirm.

#include "backend/schema/util/base_struct.h"

#include <QString>
#include <memory>
#include <optional>

class SendResultStruct;
using SendResultStructPtr = std::shared_ptr<SendResultStruct>;

class SendResultStruct final : public BaseStruct
{
public:
    SendResultStruct() = default;

    QString hash() const { return m_hash.value_or(QString()); }
    SendResultStruct &setHash(std::optional<QString> value)
    {
        m_hash = std::move(value);
        return *this;
    }
    bool hasHash() const { return m_hash.has_value(); }

    QString error() const { return m_error.value_or(QString()); }
    SendResultStruct &setError(std::optional<QString> value)
    {
        m_error = std::move(value);
        return *this;
    }
    bool hasError() const { return m_error.has_value(); }

    bool pending() const { return m_pending.value_or(false); }
    SendResultStruct &setPending(std::optional<bool> value)
    {
        m_pending = value;
        return *this;
    }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("SendResultStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const SendResultStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_hash;
    std::optional<QString> m_error;
    std::optional<bool> m_pending;
};

inline size_t qHash(const SendResultStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
