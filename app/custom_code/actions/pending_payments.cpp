#include "pending_payments.h"

#include "app_state.h"
#include "app_state_payments.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace pelko::services {

// ---- remembered payments ---------------------------------------------------------------------

std::vector<HeldPayment> heldRecords(CVAppState &state, Chains network, const QString &address)
{
    std::vector<HeldPayment> records;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto &p : PendingPayments::of(state).list()) {
        if (!p.isFrom(network, address))
            continue;
        chainlib::PaymentRecord r;
        r.hash = p.hash.toStdString();
        r.from = p.address.toStdString();
        for (const auto &out : p.outputs) {
            chainlib::OutPoint point;
            point.txid = out.txid.toStdString();
            point.index = out.index;
            r.outputs.push_back(std::move(point));
        }
        if (p.nonce)
            r.nonce = p.nonce->toStdString();
        if (p.sequence)
            r.sequence = p.sequence->toStdString();
        if (p.blockhash)
            r.blockhash = p.blockhash->toStdString();
        records.push_back({std::move(r), p.since <= 0 || now - p.since > kUnseenGraceMs});
    }
    return records;
}

PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<HeldPayment> &held)
{
    using chainlib::PaymentState;
    PaymentCheck check;
    for (const auto &[record, overdue] : held) {
        auto state = PaymentState::pending;
        try {
            state = chain.paymentState(record);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Could not ask the network about a pending payment:" << e.what();
        }
        if (state == PaymentState::unseen) {
            if (!overdue) {
                state = PaymentState::pending;
            } else {
                qWarning().noquote() << "No node has shown payment" << QString::fromStdString(record.hash)
                                     << "since it was handed over; it is let go";
                state = PaymentState::gone;
            }
        }
        if (state != PaymentState::pending)
            check.settled.append(QString::fromStdString(record.hash));
        else
            check.pendingHash = record.hash;
        // What a mined payment spent is spent for good, though a lagging indexer may still offer it.
        if (state != PaymentState::gone)
            check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
    }
    return check;
}

void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check)
{
    if (!check.settled.isEmpty())
        PendingPayments::of(*state).forget(network, address, check.settled);
}

void rememberPayment(CVAppState *state, const ChainDataStruct &chain, const QString &address,
                     chainlib::PaymentRecord record, const std::string &hash)
{
    const auto network = paymentNetwork(chain);
    if (!network || !chain.id() || address.isEmpty())
        return;
    if (record.hash.empty())
        record.hash = hash;
    if (record.hash.empty())
        return;
    // The record's hash is what the network is asked about; another reported hash is a fault of
    // the chain's code, and a look-up of it could keep the account waiting for good.
    if (record.hash != hash && !hash.empty())
        qWarning().noquote() << "A payment's record names another hash than the one reported";
    PendingPayment p;
    p.chain = *chain.id();
    p.network = *network;
    p.address = address;
    p.hash = QString::fromStdString(record.hash);
    p.since = QDateTime::currentMSecsSinceEpoch();
    for (const auto &out : record.outputs)
        p.outputs.append({QString::fromStdString(out.txid), out.index});
    if (record.nonce)
        p.nonce = QString::fromStdString(*record.nonce);
    if (record.sequence)
        p.sequence = QString::fromStdString(*record.sequence);
    if (record.blockhash)
        p.blockhash = QString::fromStdString(*record.blockhash);
    PendingPayments::of(*state).remember(std::move(p));
}

// ---- the check before a new payment ----------------------------------------------------------

QCoro::Task<std::optional<QString>> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address)
{
    const auto network = paymentNetwork(chain);
    const std::vector<HeldPayment> held =
        network ? heldRecords(*state, *network, address) : std::vector<HeldPayment>{};
    struct Answer
    {
        PaymentCheck check;
        std::optional<chainlib::PendingTransaction> onNetwork;
    };
    Answer answer;
    try {
        ChainPrep prep = ChainGateway::prepare(*state, chain);
        auto task = ChainGateway::withChain(std::move(prep), [held, a = address.toStdString()](chainlib::Chain &c) {
            Answer out;
            out.check = checkPayments(c, held);
            if (out.check.pendingHash)
                return out;
            try {
                out.onNetwork = c.pendingTransaction(a);
            } catch (const std::exception &e) {
                // Only a guard: a send takes its nonce behind anything the node holds.
                qWarning().noquote() << "Could not ask the network for a pending payment:" << e.what();
            }
            return out;
        });
        answer = co_await std::move(task);
    } catch (const std::exception &e) {
        // No chain to ask: what is remembered still stands.
        qWarning().noquote() << "Could not check the account's pending payments:" << e.what();
        if (held.empty())
            co_return std::nullopt;
        co_return pendingPaymentText(QString::fromStdString(held.back().record.hash));
    }
    if (network)
        applyCheck(state, *network, address, answer.check);
    if (answer.check.pendingHash)
        co_return pendingPaymentText(QString::fromStdString(*answer.check.pendingHash));
    if (answer.onNetwork)
        co_return pendingPaymentText(QString::fromStdString(answer.onNetwork->hash.value_or(std::string())));
    co_return std::nullopt;
}

} // namespace pelko::services
