#pragma once
// One wallet's account on one chain: address, balance, public key, history. The balance is held
// twice: in base units exactly as the node or indexer gave it (what amounts are weighed and cut
// from) and as the nearest double in token units (what screens show and sort by). Records stored
// before the base units were kept have the double alone.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/transaction_struct.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class AccountStruct;
using AccountStructPtr = std::shared_ptr<AccountStruct>;

class AccountStruct final : public BaseStruct
{
public:
    AccountStruct() = default;

    std::optional<Chains> chain() const { return m_chain; }
    AccountStruct &setChain(std::optional<Chains> value)
    {
        m_chain = std::move(value);
        return *this;
    }
    bool hasChain() const { return m_chain.has_value(); }

    QString address() const { return m_address.value_or(QString()); }
    AccountStruct &setAddress(std::optional<QString> value)
    {
        m_address = std::move(value);
        return *this;
    }
    bool hasAddress() const { return m_address.has_value(); }

    double balance() const { return m_balance.value_or(0.0); }
    // The display figure alone: the base units are dropped, so the two never disagree.
    AccountStruct &setBalance(std::optional<double> value)
    {
        m_balance = std::move(value);
        m_balanceBaseUnits.reset();
        return *this;
    }
    bool hasBalance() const { return m_balance.has_value(); }

    // A balance as read from the chain: its base units (whole decimal digits) and their display figure.
    AccountStruct &setExactBalance(const QString &baseUnits, double display)
    {
        m_balance = display;
        m_balanceBaseUnits = baseUnits;
        return *this;
    }
    // The base units when the record holds a usable text (digits only, at most 100); none for a
    // record stored without them or holding anything else.
    std::optional<QString> balanceBaseUnits() const;

    QString publicKey() const { return m_publicKey.value_or(QString()); }
    AccountStruct &setPublicKey(std::optional<QString> value)
    {
        m_publicKey = std::move(value);
        return *this;
    }
    bool hasPublicKey() const { return m_publicKey.has_value(); }

    const QList<TransactionStructPtr> &transactions() const { return m_transactions ? *m_transactions : cvstruct::emptyList<TransactionStructPtr>(); }
    AccountStruct &setTransactions(std::optional<QList<TransactionStructPtr>> value)
    {
        m_transactions = std::move(value);
        return *this;
    }
    bool hasTransactions() const { return m_transactions.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("AccountStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static AccountStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const AccountStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<Chains> m_chain;
    std::optional<QString> m_address;
    std::optional<double> m_balance;
    std::optional<QString> m_balanceBaseUnits;
    std::optional<QString> m_publicKey;
    std::optional<QList<TransactionStructPtr>> m_transactions;
};

inline size_t qHash(const AccountStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
