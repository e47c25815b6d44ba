#include "pending_payments.h"

#include "app_state.h"
#include "app_state_payments.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"

#include <QDebug>

#include <algorithm>

namespace pelko::services {

namespace {

PendingPayment toPending(Chains chain, Chains network, const QString &address, const chainlib::PaymentRecord &record)
{
    PendingPayment p;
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
    p.signedBytes = QString::fromStdString(record.signedBytes);
    return p;
}

bool spendsOneOf(const chainlib::PaymentRecord &record, const std::vector<chainlib::OutPoint> &outputs)
{
    return std::any_of(record.outputs.begin(), record.outputs.end(), [&](const chainlib::OutPoint &spent) {
        return std::find(outputs.begin(), outputs.end(), spent) != outputs.end();
    });
}

} // namespace

// ---- held payments ---------------------------------------------------------------------------

std::vector<chainlib::PaymentRecord> heldRecords(CVAppState &state, Chains network, const QString &address)
{
    std::vector<chainlib::PaymentRecord> records;
    for (const auto &p : PendingPayments::of(state).list()) {
        if (!p.isFrom(network, address))
            continue;
        chainlib::PaymentRecord r;
        r.hash = p.hash.toStdString();
        r.from = p.address.toStdString();
        for (const auto &out : p.outputs)
            r.outputs.push_back({out.txid.toStdString(), out.index});
        if (p.nonce)
            r.nonce = p.nonce->toStdString();
        if (p.sequence)
            r.sequence = p.sequence->toStdString();
        if (p.blockhash)
            r.blockhash = p.blockhash->toStdString();
        r.signedBytes = p.signedBytes.toStdString();
        records.push_back(std::move(r));
    }
    return records;
}

PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held)
{
    using chainlib::PaymentState;
    PaymentCheck check;
    for (const auto &record : held) {
        auto state = PaymentState::pending;
        try {
            state = chain.paymentState(record);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Could not ask the network about a pending payment:" << e.what();
        }
        // Nothing shows it: a node may never have been given it, so it goes out again, with the
        // very bytes that were signed. That settles it only when the network proves it mined or
        // gone; otherwise it stays as unseen as it was.
        if (state == PaymentState::unseen && !record.signedBytes.empty()) {
            qInfo().noquote()
                << QStringLiteral("No node shows payment %1: posting it again").arg(QString::fromStdString(record.hash));
            try {
                const PaymentState reposted = chain.repost(record);
                if (reposted == PaymentState::mined || reposted == PaymentState::gone)
                    state = reposted;
            } catch (const std::exception &e) {
                qWarning().noquote() << "Could not post a pending payment again:" << e.what();
            }
        }
        switch (state) {
        case PaymentState::mined:
            // What it spent is spent for good, though a lagging indexer may still offer it.
            check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
            [[fallthrough]];
        case PaymentState::gone:
            check.settled.append(QString::fromStdString(record.hash));
            break;
        case PaymentState::unseen:
            // A UTXO payment: a new one may go if it spends one of its outputs, so that the two
            // conflict. Without outputs nothing could make them conflict: it holds the account.
            if (!record.outputs.empty()) {
                check.spendOneOf.push_back(record.outputs);
                check.spendOneOfHashes.push_back(record.hash);
                break;
            }
            [[fallthrough]];
        case PaymentState::pending:
            check.pendingHash = record.hash;
            check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
            break;
        }
    }
    return check;
}

void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check)
{
    if (!check.settled.isEmpty())
        PendingPayments::of(*state).forget(network, address, check.settled);
}

// ---- records stored before posting -----------------------------------------------------------

SigningRecords::SigningRecords(CVAppState *state, const ChainDataStruct &chain, const QString &address)
    : m_payments(&PendingPayments::of(*state)), m_chain(chain.id()), m_network(paymentNetwork(chain)),
      m_address(address), m_shared(std::make_shared<Shared>())
{
}

std::function<void(const chainlib::PaymentRecord &)> SigningRecords::onSigned(const PaymentCheck &check) const
{
    return [payments = m_payments, chain = m_chain, network = m_network, address = m_address, shared = m_shared,
            spendOneOf = check.spendOneOf, hashes = check.spendOneOfHashes](const chainlib::PaymentRecord &record) {
        if (!chain || !network || address.isEmpty() || record.hash.empty())
            throw PaymentNotPosted(PendingPayments::notStoredText.toStdString());
        // Whatever the library chose to spend, a payment that could be mined beside a held one
        // that no node shows never leaves this device.
        for (std::size_t i = 0; i < spendOneOf.size(); ++i) {
            if (!spendsOneOf(record, spendOneOf[i])) {
                qWarning().noquote() << QStringLiteral("A new payment spends none of the outputs of held payment %1: "
                                                       "not posted")
                                            .arg(QString::fromStdString(hashes[i]));
                throw PaymentNotPosted(pendingPaymentText(QString::fromStdString(hashes[i])).toStdString());
            }
        }
        const QString refusal = payments->holdFromWorker(toPending(*chain, *network, address, record));
        if (!refusal.isEmpty())
            throw PaymentNotPosted(refusal.toStdString());
        std::lock_guard lock(shared->mutex);
        shared->stored.append(QString::fromStdString(record.hash));
    };
}

QStringList SigningRecords::stored() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->stored;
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
    auto &payments = PendingPayments::of(*state);
    if (payments.holds(*network, address, QString::fromStdString(record.hash)))
        return;
    payments.remember(toPending(*chain.id(), *network, address, record));
}

// ---- the check before a new payment ----------------------------------------------------------

QCoro::Task<std::optional<QString>> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address)
{
    const auto network = paymentNetwork(chain);
    const std::vector<chainlib::PaymentRecord> held =
        network ? heldRecords(*state, *network, address) : std::vector<chainlib::PaymentRecord>{};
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
        // No chain to ask: what is held still stands.
        qWarning().noquote() << "Could not check the account's pending payments:" << e.what();
        if (held.empty())
            co_return std::nullopt;
        co_return pendingPaymentText(QString::fromStdString(held.back().hash));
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
