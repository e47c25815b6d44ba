/*
 * Keeps a list of accounts a payment is being built from, and refuses a second claim on the same
 * network and address. The claim handed out removes its entry when its last shared pointer goes.
 */
#include "payments/claims.h"

#include "payments/held_store.h"

namespace pelko::services {

std::optional<Chains> paymentNetwork(const ChainDataStruct &chain)
{
    if (chain.feeToken())
        return chain.feeToken();
    return chain.id();
}

PaymentClaim::~PaymentClaim()
{
    m_owner->release(m_id);
}

std::shared_ptr<PaymentClaim> PaymentClaims::claim(Chains network, const QString &address, PaymentKind kind,
                                                   QObject *owner)
{
    if (holder(network, address))
        return nullptr;
    const quint64 id = ++m_next;
    // Whether there was an owner is stored apart, because a null pointer alone cannot tell "never
    // had one" from "destroyed since"; only the latter stops holding the account.
    m_entries.append({id, network, address, kind, owner != nullptr, owner});
    return std::shared_ptr<PaymentClaim>(new PaymentClaim(this, id));
}

std::optional<PaymentKind> PaymentClaims::holder(Chains network, const QString &address) const
{
    for (const auto &entry : m_entries)
        if (entry.network == network && sameSendingAddress(entry.address, address) && (!entry.owned || entry.owner))
            return entry.kind;
    return std::nullopt;
}

void PaymentClaims::release(quint64 id)
{
    // Matched by id, not account: a claim outliving its owner must not remove the newer claim on
    // that account.
    m_entries.removeIf([id](const Entry &e) { return e.id == id; });
}

PaymentClaims &PaymentClaims::roads()
{
    // Never destroyed: a claim may be let go during the program's exit.
    static auto *claims = new PaymentClaims;
    return *claims;
}

PaymentClaims &PaymentClaims::broadcasts()
{
    // A separate list, so a screen's claim does not block the service's claim on the same account.
    static auto *claims = new PaymentClaims;
    return *claims;
}

QString paymentInProgressText(PaymentKind holder)
{
    if (holder == PaymentKind::swap)
        return QStringLiteral("A swap from this account is being made right now. Try again once it is done.");
    return QStringLiteral("A payment from this account is being sent right now. Try again once it is done.");
}

} // namespace pelko::services
