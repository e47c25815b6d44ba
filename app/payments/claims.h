#pragma once
// One payment per account is built at a time: a send or swap claims its sending account (the
// network's asset and the address) before anything else, and a second one that finds the account
// claimed is refused with the first named.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace pelko::services {

enum class PaymentKind { send, swap };

// The network a payment of `chain` goes over, which is the asset its fee is paid in: accounts of
// one network share a nonce or sequence. None when the record names no asset.
std::optional<Chains> paymentNetwork(const ChainDataStruct &chain);

class PaymentClaims;

// Holds its account until it is destroyed.
class PaymentClaim
{
public:
    ~PaymentClaim();
    PaymentClaim(const PaymentClaim &) = delete;
    PaymentClaim &operator=(const PaymentClaim &) = delete;

private:
    friend class PaymentClaims;
    PaymentClaim(PaymentClaims *owner, quint64 id) : m_owner(owner), m_id(id) {}
    PaymentClaims *m_owner;
    quint64 m_id;
};

// Who is building a payment from which account. UI thread only.
class PaymentClaims
{
public:
    // The account's claim, or none when another payment holds it. A claim made for an `owner` (a
    // screen's model) also ends when the owner goes, so a road its screen left can never keep the
    // account.
    std::shared_ptr<PaymentClaim> claim(Chains network, const QString &address, PaymentKind kind,
                                        QObject *owner = nullptr);
    // What holds the account now, if anything.
    std::optional<PaymentKind> holder(Chains network, const QString &address) const;

    // The screens' roads: from the check before the password to the end of the send or swap.
    static PaymentClaims &roads();
    // The services: from the look at the account's remembered payments to the record of the new
    // one, so that its nonce or sequence is read and used under one claim.
    static PaymentClaims &broadcasts();

private:
    friend class PaymentClaim;
    struct Entry
    {
        quint64 id;
        Chains network;
        QString address;
        PaymentKind kind;
        bool owned;
        QPointer<QObject> owner;
    };
    void release(quint64 id);

    QList<Entry> m_entries;
    quint64 m_next = 0;
};

// The refusal of a payment from an account that another one is being built from.
QString paymentInProgressText(PaymentKind holder);

} // namespace pelko::services
