/*
 * Turns what the chain library signed into a held payment and gets it stored before anything is
 * posted. A SigningRecords gathers the account, the user's words and the held payments' words up
 * front, and onSigned packs a copy of them into the callback, which refuses a payment by throwing.
 * rememberPayment is the later path, for a payment already handed over, and adds only what the
 * store does not hold yet.
 */
#include "payments/signing_records.h"

#include "app_state.h"
#include "payments/held_store.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace pelko::services {

namespace {

// `chain` is the asset paid and `network` the one whose account pays. Optional fields the record
// lacks stay unset instead of becoming empty texts: wayForwardOf, for one, takes a set nonce to
// mean that a cancel is possible. `since` is the moment of this call.
PendingPayment toPending(Chains chain, Chains network, const QString &address, const chainlib::PaymentRecord &record,
                         const PaymentWords &words)
{
    PendingPayment p;
    p.amount = words.amount.trimmed();
    p.recipient = words.recipient.trimmed();
    p.since = QDateTime::currentMSecsSinceEpoch();
    p.chain = chain;
    p.network = network;
    p.address = address;
    p.hash = QString::fromStdString(record.hash);
    for (const auto &out : record.outputs)
        p.outputs.append({QString::fromStdString(out.txid), out.index});
    if (record.nonce)
        p.nonce = QString::fromStdString(*record.nonce);
    if (record.sequence)
        p.sequence = QString::fromStdString(*record.sequence);
    if (record.blockhash)
        p.blockhash = QString::fromStdString(*record.blockhash);
    if (record.lastValidBlockHeight)
        p.lastValidBlockHeight = QString::fromStdString(*record.lastValidBlockHeight);
    if (record.signedAtHeight)
        p.signedAtHeight = QString::fromStdString(*record.signedAtHeight);
    p.signedBytes = QString::fromStdString(record.signedBytes);
    if (record.proofProgress)
        p.proofProgress = QString::fromStdString(*record.proofProgress);
    p.cancels = words.cancels;
    p.swap = words.swap;
    p.fee = words.fee.trimmed();
    return p;
}

// A record spending a:0 and b:1 matches the list b:1, c:2 through b:1. An empty list, or a record
// without outputs, matches nothing.
bool spendsOneOf(const chainlib::PaymentRecord &record, const std::vector<chainlib::OutPoint> &outputs)
{
    return std::any_of(record.outputs.begin(), record.outputs.end(), [&](const chainlib::OutPoint &spent) {
        return std::find(outputs.begin(), outputs.end(), spent) != outputs.end();
    });
}

} // namespace

// m_held is built from m_network, so m_network must stay declared before it in the class. The held
// words are read here so that a refusal on the worker need not go to the store for them.
SigningRecords::SigningRecords(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                               PaymentWords words)
    : m_payments(&PendingPayments::of(*state)), m_chain(chain.id()), m_network(paymentNetwork(chain)),
      m_address(address), m_words(std::move(words)),
      m_held(m_network ? heldWordsOf(*state, *m_network, address) : HeldWords{}), m_shared(std::make_shared<Shared>())
{
}

QString SigningRecords::cannotReplace(const PaymentCheck &check, std::optional<std::size_t> index) const
{
    return cannotReplaceText(check, m_held, index);
}

std::function<void(const chainlib::PaymentRecord &)> SigningRecords::onSigned(const PaymentCheck &check) const
{
    // The callback owns a copy of this object and so may outlive it; m_shared is common to the
    // copies, which is how stored() sees what the callback adds.
    return [self = *this, check](const chainlib::PaymentRecord &record) {
        if (!self.m_chain || !self.m_network || self.m_address.isEmpty() || record.hash.empty())
            throw PaymentNotPosted(PendingPayments::notStoredText.toStdString());
        // Whatever the library chose to spend, a payment that could be mined beside a held one
        // that no node shows never leaves this device.
        for (std::size_t i = 0; i < check.spendOneOf.size(); ++i) {
            // spendOneOf and spendOneOfHashes go by the same index. With the lists {A, B} and {C},
            // a record spending A and C passes, while one spending A and B is refused at i = 1.
            if (!spendsOneOf(record, check.spendOneOf[i])) {
                qWarning().noquote() << QStringLiteral("A new payment spends none of the outputs of held payment %1: "
                                                       "not posted")
                                            .arg(QString::fromStdString(check.spendOneOfHashes[i]));
                throw PaymentNotPosted(self.cannotReplace(check, i).toStdString());
            }
        }
        // An empty answer means the payment is held. It joins the shared list only after that, so
        // stored() never names a refused one.
        const QString refusal = self.m_payments->holdFromWorker(
            toPending(*self.m_chain, *self.m_network, self.m_address, record, self.m_words));
        if (!refusal.isEmpty())
            throw PaymentNotPosted(refusal.toStdString());
        std::lock_guard lock(self.m_shared->mutex);
        self.m_shared->stored.append(QString::fromStdString(record.hash));
    };
}

QStringList SigningRecords::stored() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->stored;
}

void rememberPayment(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                     chainlib::PaymentRecord record, const std::string &hash, PaymentWords words)
{
    const auto network = paymentNetwork(chain);
    if (!network || !chain.id() || address.isEmpty())
        return;
    // With no hash in the record, the reported one is used: "" and "0xab" are held as "0xab". With
    // "0xcd" and "0xab" the record's "0xcd" stays, with a warning. If both are empty there is
    // nothing to ask the network about.
    if (record.hash.empty())
        record.hash = hash;
    if (record.hash.empty())
        return;
    // The record's hash is what the network is asked about; another reported hash is a fault of
    // the chain's code, and a look-up of it could keep the account waiting for good.
    if (record.hash != hash && !hash.empty())
        qWarning().noquote() << "A payment's record names another hash than the one reported";
    auto &payments = PendingPayments::of(*state);
    // Converting the payment again would give it a later `since` than the one stamped at signing.
    if (payments.holds(*network, address, QString::fromStdString(record.hash)))
        return;
    payments.remember(toPending(*chain.id(), *network, address, record, words));
}

} // namespace pelko::services
