#include "pending_payments.h"

#include "app_state.h"
#include "app_state_payments.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "managers/toast_service.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace pelko::services {

namespace {

// Held payments listed in one notice; the rest are counted.
constexpr int kListedAtStart = 3;
constexpr int kNoticeSeconds = 12;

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
    p.signedBytes = QString::fromStdString(record.signedBytes);
    return p;
}

bool spendsOneOf(const chainlib::PaymentRecord &record, const std::vector<chainlib::OutPoint> &outputs)
{
    return std::any_of(record.outputs.begin(), record.outputs.end(), [&](const chainlib::OutPoint &spent) {
        return std::find(outputs.begin(), outputs.end(), spent) != outputs.end();
    });
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// "a", "a or b", "a, b or c".
QString alternatives(const QStringList &words)
{
    if (words.size() < 2)
        return words.value(0);
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

QString wordsOf(const HeldWords &words, const std::string &hash)
{
    const auto it = words.find(hash);
    return it != words.end() ? it->second
                             : QStringLiteral("a payment (") + shortHash(QString::fromStdString(hash)) + QLatin1Char(')');
}

const PendingPayment *heldPayment(CVAppState &state, Chains network, const QString &address, const QString &hash)
{
    for (const auto &p : PendingPayments::of(state).list())
        if (p.isFrom(network, address) && p.hash == hash)
            return &p;
    return nullptr;
}

} // namespace

// ---- the user's words ------------------------------------------------------------------------

void showPaymentNotice(const QString &title, const QString &text, bool failed)
{
    qInfo().noquote() << title + QStringLiteral(": ") + text;
    auto *service = pelko::ToastService::current();
    if (!service)
        return;
    pelko::CustomToast toast;
    toast.title = title;
    toast.description = text;
    toast.showErrorIcon = failed;
    toast.durationSeconds = kNoticeSeconds;
    corvane::async::runDetached(service->showCustomToast(std::move(toast)),
                                corvane::async::logErrorSink(QStringLiteral("Payment notice: ")));
}

QString heldPaymentWords(const CVAppState &state, const PendingPayment &payment)
{
    const QString hash = QStringLiteral(" (") + shortHash(payment.hash) + QLatin1Char(')');
    const auto record = getSupportedChainfromId(payment.chain, state.supportedChains());
    const QString abbreviation = record ? record->abbreviation() : QString();
    if (payment.amount.isEmpty() || payment.recipient.isEmpty() || abbreviation.isEmpty())
        return QStringLiteral("a payment") + hash;
    return payment.amount + QLatin1Char(' ') + abbreviation + QStringLiteral(" to ") + shortFormatAddress(payment.recipient)
           + hash;
}

HeldWords heldWordsOf(CVAppState &state, Chains network, const QString &address)
{
    HeldWords words;
    for (const auto &p : PendingPayments::of(state).list())
        if (p.network == network && (address.isEmpty() || p.isFrom(network, address)))
            words[p.hash.toStdString()] = heldPaymentWords(state, p);
    return words;
}

QString replacementText(const QStringList &words, PaymentKind kind)
{
    const QString self = kind == PaymentKind::swap ? QStringLiteral("This swap") : QStringLiteral("This payment");
    if (words.size() > 1)
        return QStringLiteral("No node shows ") + alternatives(words) + QStringLiteral(" yet. ") + self
               + QStringLiteral(" takes their place: if this one confirms, those will not arrive.");
    return QStringLiteral("No node shows ") + words.value(0) + QStringLiteral(" yet. ") + self
           + QStringLiteral(" takes its place: if this one confirms, that one will not arrive.");
}

QString cannotReplaceText(const QStringList &words)
{
    return capitalized(alternatives(words))
           + QStringLiteral(" is still waiting and no node shows it; this one could not be built to take its place, so "
                            "nothing was signed. Try again later.");
}

QString notSentText(const QString &words)
{
    return capitalized(words)
           + QStringLiteral(" never arrived: the network will not take it, and nothing of it was paid. Send it again if "
                            "it is still due.");
}

QString heldAtStartText(const QStringList &words)
{
    if (words.size() == 1)
        return QStringLiteral("No node shows ") + words.first()
               + QStringLiteral(" yet. It will be sent again the next time you use its account.");
    QString listed = words.mid(0, kListedAtStart).join(QStringLiteral("; "));
    if (words.size() > kListedAtStart)
        listed += QStringLiteral(" and %1 more").arg(words.size() - kListedAtStart);
    return QStringLiteral("No node shows these payments yet: ") + listed
           + QStringLiteral(". Each will be sent again the next time you use its account.");
}

QString postedAgainText(const QString &words)
{
    return QStringLiteral("No node showed ") + words
           + QStringLiteral(", so it was sent again unchanged. It can still be paid only once.");
}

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

PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held, bool repost)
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
        if (repost && state == PaymentState::unseen && !record.signedBytes.empty()) {
            qInfo().noquote()
                << QStringLiteral("No node shows payment %1: posting it again").arg(QString::fromStdString(record.hash));
            try {
                const PaymentState reposted = chain.repost(record);
                check.reposted.append(QString::fromStdString(record.hash));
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
            check.settled.append(QString::fromStdString(record.hash));
            break;
        case PaymentState::gone:
            check.settled.append(QString::fromStdString(record.hash));
            check.gone.append(QString::fromStdString(record.hash));
            break;
        case PaymentState::unseen:
            check.unseen.append(QString::fromStdString(record.hash));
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

QString cannotReplaceText(const PaymentCheck &check, const HeldWords &words, std::optional<std::size_t> index)
{
    QStringList named;
    const std::size_t count = check.spendOneOfHashes.size();
    for (std::size_t i = 0; i < count; ++i)
        if (!index || *index >= count || *index == i)
            named << wordsOf(words, check.spendOneOfHashes[i]);
    return cannotReplaceText(named);
}

void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check)
{
    auto &payments = PendingPayments::of(*state);
    // Posted again and still held: said once, before what settles is let go.
    for (const QString &hash : check.reposted) {
        if (check.settled.contains(hash))
            continue;
        if (const PendingPayment *p = heldPayment(*state, network, address, hash); p && payments.firstRepostOf(hash))
            showPaymentNotice(kPostedAgainTitle, postedAgainText(heldPaymentWords(*state, *p)));
    }
    // Proven gone: the user believed it on its way. Told as it leaves the held list, so only once.
    for (const PendingPayment &gone : payments.moveToNotSent(network, address, check.gone))
        showPaymentNotice(kNotSentTitle, notSentText(heldPaymentWords(*state, gone)), true);
    if (!check.settled.isEmpty())
        payments.forget(network, address, check.settled);
}

// ---- records stored before posting -----------------------------------------------------------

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
    return [self = *this, check](const chainlib::PaymentRecord &record) {
        if (!self.m_chain || !self.m_network || self.m_address.isEmpty() || record.hash.empty())
            throw PaymentNotPosted(PendingPayments::notStoredText.toStdString());
        // Whatever the library chose to spend, a payment that could be mined beside a held one
        // that no node shows never leaves this device.
        for (std::size_t i = 0; i < check.spendOneOf.size(); ++i) {
            if (!spendsOneOf(record, check.spendOneOf[i])) {
                qWarning().noquote() << QStringLiteral("A new payment spends none of the outputs of held payment %1: "
                                                       "not posted")
                                            .arg(QString::fromStdString(check.spendOneOfHashes[i]));
                throw PaymentNotPosted(self.cannotReplace(check, i).toStdString());
            }
        }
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
    payments.remember(toPending(*chain.id(), *network, address, record, words));
}

// ---- the check before a new payment ----------------------------------------------------------

QCoro::Task<HeldPaymentsCheck> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address)
{
    QPointer<CVAppState> guard(state);
    // Nothing is posted again before the start's listing has shown it.
    co_await PendingPayments::of(*state).startListingDone();
    if (!guard)
        co_return HeldPaymentsCheck{};
    const auto network = paymentNetwork(chain);
    const std::vector<chainlib::PaymentRecord> held =
        network ? heldRecords(*state, *network, address) : std::vector<chainlib::PaymentRecord>{};
    struct Answer
    {
        PaymentCheck check;
        std::optional<chainlib::PendingTransaction> onNetwork;
    };
    Answer answer;
    HeldPaymentsCheck result;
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
        if (!held.empty())
            result.refusal = pendingPaymentText(QString::fromStdString(held.back().hash));
        co_return result;
    }
    if (!guard)
        co_return result;
    // Named before what settled is let go.
    if (network) {
        const HeldWords words = heldWordsOf(*state, *network, address);
        for (const auto &hash : answer.check.spendOneOfHashes)
            result.replaced << wordsOf(words, hash);
        applyCheck(state, *network, address, answer.check);
    }
    if (answer.check.pendingHash)
        result.refusal = pendingPaymentText(QString::fromStdString(*answer.check.pendingHash));
    else if (answer.onNetwork)
        result.refusal = pendingPaymentText(QString::fromStdString(answer.onNetwork->hash.value_or(std::string())));
    if (result.refusal)
        result.replaced.clear();
    co_return result;
}

// ---- the look-up at start --------------------------------------------------------------------

QCoro::Task<> listHeldPayments(CVAppState *state)
{
    QPointer<CVAppState> guard(state);
    QPointer<PendingPayments> payments(&PendingPayments::of(*state));
    payments->beginStartListing();
    struct Done
    {
        QPointer<PendingPayments> payments;
        ~Done()
        {
            if (payments)
                payments->endStartListing();
        }
    } done{payments};

    // One look-up per account, with a chain object of the asset that made its payments.
    struct Account
    {
        Chains network;
        QString address;
        Chains asset;
    };
    QList<Account> accounts;
    for (const auto &p : payments->list()) {
        const bool known = std::any_of(accounts.begin(), accounts.end(),
                                       [&](const Account &a) { return p.isFrom(a.network, a.address); });
        if (!known)
            accounts.append({p.network, p.address, p.chain});
    }
    QStringList unseen;
    for (const Account &account : accounts) {
        if (!guard || !payments)
            co_return;
        const std::vector<chainlib::PaymentRecord> held = heldRecords(*guard, account.network, account.address);
        auto record = getSupportedChainfromId(account.asset, guard->supportedChains());
        if (!record)
            record = getSupportedChainfromId(account.network, guard->supportedChains());
        if (!record || held.empty())
            continue;
        PaymentCheck check;
        try {
            auto task = ChainGateway::withChain(ChainGateway::prepare(*guard, *record),
                                                [held](chainlib::Chain &c) { return checkPayments(c, held, false); });
            check = co_await std::move(task);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Could not ask the network about held payments at start:" << e.what();
            continue;
        }
        if (!guard || !payments)
            co_return;
        const HeldWords words = heldWordsOf(*guard, account.network, account.address);
        for (const QString &hash : check.unseen)
            unseen << wordsOf(words, hash.toStdString());
        applyCheck(guard, account.network, account.address, check);
    }
    if (!unseen.isEmpty())
        showPaymentNotice(kHeldAtStartTitle, heldAtStartText(unseen));
}

void watchHeldPaymentsAtStart(CVAppState *state)
{
    auto &payments = PendingPayments::of(*state);
    QObject::connect(&payments, &PendingPayments::loaded, state, [state] {
        auto &held = PendingPayments::of(*state);
        if (held.list().isEmpty())
            return;
        // Closed at once: a post that comes before the offered chains are known waits for the list.
        held.beginStartListing();
        auto start = [state] {
            corvane::async::runDetached(listHeldPayments(state),
                                        corvane::async::logErrorSink(QStringLiteral("Held payments at start: ")));
        };
        if (!state->supportedChains().isEmpty()) {
            start();
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(state, &CVAppState::changed, state, [state, start, connection] {
            if (state->supportedChains().isEmpty())
                return;
            QObject::disconnect(*connection);
            start();
        });
    });
}

} // namespace pelko::services
