/*
 * Holds six memo strings that are set from construction on. The constructor takes all of them, and
 * the setters take plain strings, so a field can be replaced but not cleared. That is what lets
 * the getters dereference their optionals without a check, and why there are no has methods. Test
 * for an absent part with isEmpty().
 */
#pragma once
// A THORChain or Maya swap memo split into its parts; all six are always given ("" when absent).

#include "backend/schema/util/base_struct.h"

#include <QString>
#include <memory>
#include <optional>

class MemoDigestStruct;
using MemoDigestStructPtr = std::shared_ptr<MemoDigestStruct>;

class MemoDigestStruct final : public BaseStruct
{
public:
    // All six parameters have the same type, so the compiler can't catch two swapped arguments.
    // Their order is that of the field table.
    explicit MemoDigestStruct(QString chain, QString asset, QString destination, QString maxSlip, QString affiliate, QString affiliateFee)
        : m_chain(std::move(chain)), m_asset(std::move(asset)), m_destination(std::move(destination)), m_maxSlip(std::move(maxSlip)), m_affiliate(std::move(affiliate)), m_affiliateFee(std::move(affiliateFee))
    {
    }

    // Dereferencing an empty optional is undefined behavior; this relies on the constructor and
    // setChain both storing a value.
    QString chain() const { return *m_chain; }
    // Keep the parameter a plain QString: with std::optional, as in records whose fields may be
    // unset, a caller could clear the field and break the getter.
    MemoDigestStruct &setChain(QString value)
    {
        m_chain = std::move(value);
        return *this;
    }

    QString asset() const { return *m_asset; }
    MemoDigestStruct &setAsset(QString value)
    {
        m_asset = std::move(value);
        return *this;
    }

    QString destination() const { return *m_destination; }
    MemoDigestStruct &setDestination(QString value)
    {
        m_destination = std::move(value);
        return *this;
    }

    QString maxSlip() const { return *m_maxSlip; }
    MemoDigestStruct &setMaxSlip(QString value)
    {
        m_maxSlip = std::move(value);
        return *this;
    }

    QString affiliate() const { return *m_affiliate; }
    MemoDigestStruct &setAffiliate(QString value)
    {
        m_affiliate = std::move(value);
        return *this;
    }

    QString affiliateFee() const { return *m_affiliateFee; }
    MemoDigestStruct &setAffiliateFee(QString value)
    {
        m_affiliateFee = std::move(value);
        return *this;
    }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("MemoDigestStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const MemoDigestStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    // Optional in type only: each of the six holds a value for the record's whole life.
    std::optional<QString> m_chain;
    std::optional<QString> m_asset;
    std::optional<QString> m_destination;
    std::optional<QString> m_maxSlip;
    std::optional<QString> m_affiliate;
    std::optional<QString> m_affiliateFee;
};

inline size_t qHash(const MemoDigestStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
