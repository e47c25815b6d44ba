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

#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/encoding.h>
#include <chainlib/held_payments.h>

#include <algorithm>
#include <charconv>
#include <mutex>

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
    if (record.lastValidBlockHeight)
        p.lastValidBlockHeight = QString::fromStdString(*record.lastValidBlockHeight);
    if (record.signedAtHeight)
        p.signedAtHeight = QString::fromStdString(*record.signedAtHeight);
    p.signedBytes = QString::fromStdString(record.signedBytes);
    if (record.proofProgress)
        p.proofProgress = QString::fromStdString(*record.proofProgress);
    p.cancels = words.cancels;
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

QString cannotReplaceText(const QStringList &words, bool wayForward)
{
    return capitalized(alternatives(words))
           + QStringLiteral(" is still waiting and no node shows it; this one could not be built to take its place, so "
                            "nothing was signed.")
           + (wayForward ? QString() : QStringLiteral(" Try again later."));
}

QString unprovenText(const QString &words)
{
    return capitalized(words)
           + QStringLiteral(" is no longer held: another payment from this account took its place, or this one went "
                            "through: check before sending it again.");
}

QString wentThroughText(const QString &words)
{
    return capitalized(words) + QStringLiteral(" went through before the cancel; nothing was cancelled.");
}

bool isWentThroughText(const QString &text)
{
    return text.endsWith(wentThroughText(QString()));
}

QString stuckText(const QString &hash)
{
    return QStringLiteral("A payment from this account (") + shortHash(hash)
           + QStringLiteral(") is still held, so nothing new was signed.");
}

QString notSentText(const QString &words)
{
    return capitalized(words)
           + QStringLiteral(" never arrived: the network will not take it, and nothing of it was paid. Send it again if "
                            "it is still due.");
}

QString unreadableHoldText()
{
    return QStringLiteral("A payment record stored on this device could not be read, and it may be one of this "
                          "account's, so nothing new is signed from it.");
}

QString heldAtStartText(const QStringList &resent, const QStringList &cannotResend)
{
    const auto listed = [](const QStringList &words) {
        QString text = words.mid(0, kListedAtStart).join(QStringLiteral("; "));
        if (words.size() > kListedAtStart)
            text += QStringLiteral(" and %1 more").arg(words.size() - kListedAtStart);
        return text;
    };
    QStringList sentences;
    if (resent.size() == 1)
        sentences << QStringLiteral("No node shows ") + resent.first()
                         + QStringLiteral(" yet. It will be sent again the next time you use its account.");
    else if (resent.size() > 1)
        sentences << QStringLiteral("No node shows these payments yet: ") + listed(resent)
                         + QStringLiteral(". Each will be sent again the next time you use its account.");
    if (cannotResend.size() == 1)
        sentences << QStringLiteral("No node shows ") + cannotResend.first()
                         + QStringLiteral(" yet, and it cannot be sent again: its signed transaction is not kept in a "
                                          "form that can be posted.");
    else if (cannotResend.size() > 1)
        sentences << QStringLiteral("No node shows these payments yet, and they cannot be sent again (their signed "
                                    "transactions are not kept in a form that can be posted): ")
                         + listed(cannotResend) + QLatin1Char('.');
    return sentences.join(QLatin1Char(' '));
}

QString unreadableAtStartText()
{
    return QStringLiteral("A payment record stored on this device could not be read. Until it is let go, no new "
                          "payment is signed from the accounts it may belong to (every account, when it does not "
                          "say which).");
}

QString wayForwardText(const WayForward &way)
{
    switch (way.kind) {
    case WayForward::Kind::letGoUnreadable:
        return QStringLiteral("You can let the unreadable record go: the accounts it held are then free. Whatever "
                              "payment it was may already have been paid, or may still arrive.");
    case WayForward::Kind::cancel:
        return QStringLiteral("The outcome of ") + way.words
               + QStringLiteral(" could not be proven for a long while: it may already have been paid. You can cancel "
                                "it: a payment of 0 from this account to itself takes its place, for a network fee you "
                                "see before it is sent, and if it has not gone through, it never can.");
    case WayForward::Kind::letGo:
        break;
    }
    return QStringLiteral("The outcome of ") + way.words
           + QStringLiteral(" could not be proven for a long while: it may already have been paid, or may still "
                            "arrive. You can let it go: its account is then free for new payments.");
}

QString wayForwardAction(const WayForward &way)
{
    return way.kind == WayForward::Kind::cancel ? QStringLiteral("Cancel it") : QStringLiteral("Let it go");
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
        if (p.lastValidBlockHeight)
            r.lastValidBlockHeight = p.lastValidBlockHeight->toStdString();
        if (p.signedAtHeight)
            r.signedAtHeight = p.signedAtHeight->toStdString();
        r.signedBytes = p.signedBytes.toStdString();
        if (p.proofProgress)
            r.proofProgress = p.proofProgress->toStdString();
        records.push_back(std::move(r));
    }
    return records;
}

namespace {

// Whether the family's depth has passed since a payment was signed at `signedAt`, read against the
// head now. Without both heights nothing is counted, so nothing is offered.
bool pastDepth(std::uint64_t depth, std::optional<std::uint64_t> head, const std::optional<std::string> &signedAt)
{
    if (!head || !signedAt)
        return false;
    std::uint64_t at = 0;
    const char *end = signedAt->data() + signedAt->size();
    const auto [ptr, ec] = std::from_chars(signedAt->data(), end, at);
    if (ec != std::errc() || ptr != end)
        return false;
    return *head >= at && *head - at >= depth;
}

} // namespace

PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held, bool repost)
{
    using chainlib::PaymentState;
    PaymentCheck check;
    check.canCancel = chain.canCancel();
    // The head, read once and only when needed; a failed read gives no height.
    std::optional<std::optional<std::uint64_t>> head;
    const auto headNow = [&]() -> std::optional<std::uint64_t> {
        if (!head) {
            try {
                head = chain.headHeight();
            } catch (const std::exception &e) {
                qWarning().noquote() << "Could not read the chain's head height:" << e.what();
                head = std::optional<std::uint64_t>();
            }
        }
        return *head;
    };
    // A look-up that fails proves nothing: the payment stays held, and it is not shown pending
    // either, so that past its depth it gets the way forward as an unseen one does.
    const auto lookUp = [&](const chainlib::PaymentRecord &record, bool *failed) {
        try {
            return chain.paymentState(record);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Could not ask the network about a pending payment:" << e.what();
            *failed = true;
        }
        return PaymentState::pending;
    };
    // The nonces of the payments found mined: a later one at the same nonce (a cancel signed after
    // the payment it cancels) can never be mined.
    std::vector<std::string> minedNonces;
    for (const auto &record : held) {
        const QString hash = QString::fromStdString(record.hash);
        if (record.nonce && std::find(minedNonces.begin(), minedNonces.end(), *record.nonce) != minedNonces.end()) {
            check.settled.append(hash);
            continue;
        }
        const std::optional<std::string> progressBefore = record.proofProgress;
        bool failed = false;
        auto state = lookUp(record, &failed);
        bool cannotRepost = state == PaymentState::unseen && record.signedBytes.empty();
        // Nothing shows it: a node may never have been given it, so it goes out again, with the
        // very bytes that were signed. That settles it only when the network proves it mined or
        // gone; a node that shows it since has taken it, and it is pending; otherwise it stays as
        // unseen as it was (an indexer's refusal that proves nothing is no taking).
        if (repost && state == PaymentState::unseen && !cannotRepost) {
            qInfo().noquote() << QStringLiteral("No node shows payment %1: posting it again").arg(hash);
            try {
                const PaymentState reposted = chain.repost(record);
                if (reposted == PaymentState::mined || reposted == PaymentState::gone) {
                    state = reposted;
                } else {
                    try {
                        state = chain.paymentState(record);
                    } catch (const std::exception &e) {
                        qWarning().noquote() << "Could not ask the network about a payment posted again:" << e.what();
                    }
                    if (state == PaymentState::pending)
                        check.reposted.append(hash);
                }
            } catch (const std::exception &e) {
                // Only bytes that are missing or not the payment's own make the family refuse.
                qWarning().noquote() << "Could not post a pending payment again:" << e.what();
                cannotRepost = true;
            }
        }
        // What the family's proof read is kept with the payment, for its next check.
        if (record.proofProgress && record.proofProgress != progressBefore)
            check.progress.insert(hash, QString::fromStdString(*record.proofProgress));
        if (state == PaymentState::mined || state == PaymentState::gone || state == PaymentState::unproven) {
            // Its counter or an output is used for good: the account is free again.
            check.settled.append(hash);
            if (state == PaymentState::gone)
                check.gone.append(hash);
            else if (state == PaymentState::unproven)
                check.unproven.append(hash);
            else
                check.mined.append(hash);
            if (state == PaymentState::mined && record.nonce)
                minedNonces.push_back(*record.nonce);
            // What a mined one spent is spent for good, though a lagging indexer may still offer it.
            if (state == PaymentState::mined)
                check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
            continue;
        }
        // Held: an entry stored before its height was kept counts its depth from now.
        std::optional<std::string> signedAt = record.signedAtHeight;
        if (!signedAt) {
            if (const auto now = headNow()) {
                signedAt = std::to_string(*now);
                check.firstHeights.insert(hash, QString::fromStdString(*signedAt));
            }
        }
        if (state == PaymentState::unseen || failed) {
            if (!failed) {
                check.unseen.append(hash);
                if (cannotRepost)
                    check.cannotRepost.append(hash);
            }
            if (pastDepth(chain.goneDepth(), headNow(), signedAt))
                check.stuck.append(hash);
            // A UTXO payment no node shows: a new one may go if it spends one of its outputs, so
            // that the two conflict. Without outputs nothing could make them conflict, and one
            // whose look-up failed may be shown pending: it holds the account.
            if (!failed && !record.outputs.empty()) {
                check.spendOneOf.push_back(record.outputs);
                check.spendOneOfHashes.push_back(record.hash);
                continue;
            }
        } else {
            check.shownPending = true;
        }
        check.pendingHash = record.hash;
        check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
    }
    return check;
}

QString cannotReplaceText(const PaymentCheck &check, const HeldWords &words, std::optional<std::size_t> index,
                          bool wayForward)
{
    QStringList named;
    const std::size_t count = check.spendOneOfHashes.size();
    for (std::size_t i = 0; i < count; ++i)
        if (!index || *index >= count || *index == i)
            named << wordsOf(words, check.spendOneOfHashes[i]);
    return cannotReplaceText(named, wayForward);
}

std::optional<std::string> stuckHolding(const PaymentCheck &check)
{
    if (check.shownPending)
        return std::nullopt;
    for (const QString &hash : check.stuck) {
        const std::string h = hash.toStdString();
        if (std::find(check.spendOneOfHashes.begin(), check.spendOneOfHashes.end(), h) == check.spendOneOfHashes.end())
            return h;
    }
    return std::nullopt;
}

QString heldRefusalText(const PaymentCheck &check)
{
    if (const auto stuck = stuckHolding(check))
        return stuckText(QString::fromStdString(*stuck));
    return pendingPaymentText(QString::fromStdString(check.pendingHash.value_or(std::string())));
}

void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check)
{
    auto &payments = PendingPayments::of(*state);
    if (!check.firstHeights.isEmpty())
        payments.setSignedAtHeights(network, address, check.firstHeights);
    if (!check.progress.isEmpty())
        payments.setProofProgress(network, address, check.progress);
    // Posted again and shown by a node since: said once, before what settles is let go.
    for (const QString &hash : check.reposted) {
        if (check.settled.contains(hash))
            continue;
        if (const PendingPayment *p = heldPayment(*state, network, address, hash); p && payments.firstRepostOf(hash))
            showPaymentNotice(kPostedAgainTitle, postedAgainText(heldPaymentWords(*state, *p)));
    }
    // A cancel is told through the payment it cancels, never as a payment of its own: once that
    // one is mined, the cancel can never be, and is let go with it.
    QStringList cancels;
    for (const auto &p : payments.list()) {
        if (!p.isFrom(network, address) || !p.cancels)
            continue;
        if (check.mined.contains(*p.cancels)) {
            if (const PendingPayment *held = heldPayment(*state, network, address, *p.cancels))
                showPaymentNotice(kNothingCancelledTitle, wentThroughText(heldPaymentWords(*state, *held)));
            cancels << p.hash;
        } else if (check.settled.contains(p.hash)) {
            cancels << p.hash;
        }
    }
    const auto told = [&cancels](const QStringList &hashes) {
        QStringList out = hashes;
        out.removeIf([&cancels](const QString &h) { return cancels.contains(h); });
        return out;
    };
    // Proven gone, or no longer held with their outcome unproven: the user believed them on their
    // way. Told as they leave the held list, so only once.
    for (const PendingPayment &gone : payments.moveToNotSent(network, address, told(check.gone)))
        showPaymentNotice(kNotSentTitle, notSentText(heldPaymentWords(*state, gone)), true);
    for (const PendingPayment &open : payments.moveToNotSent(network, address, told(check.unproven), true))
        showPaymentNotice(kUnprovenTitle, unprovenText(heldPaymentWords(*state, open)), true);
    if (!check.settled.isEmpty() || !cancels.isEmpty())
        payments.forget(network, address, check.settled + cancels);
    const auto stuck = stuckHolding(check);
    payments.setStuck(network, address, stuck ? QString::fromStdString(*stuck) : QString(), check.canCancel);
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

namespace {

std::mutex g_namerMutex;
HeldOutputNamer g_namer;

bool listedIn(const std::vector<chainlib::OutPoint> &outputs, const chainlib::OutPoint &point)
{
    const QString txid = QString::fromStdString(point.txid);
    return std::any_of(outputs.begin(), outputs.end(), [&](const chainlib::OutPoint &o) {
        return o.index == point.index && QString::fromStdString(o.txid).compare(txid, Qt::CaseInsensitive) == 0;
    });
}

HeldOutputNamer heldOutputNamer()
{
    std::lock_guard lock(g_namerMutex);
    return g_namer ? g_namer : HeldOutputNamer(familiesHeldOutputNamer);
}

// The way forward from the account's held payment `hash`.
std::optional<WayForward> wayForwardOf(CVAppState &state, Chains network, const QString &address, const QString &hash,
                                       bool canCancel)
{
    const PendingPayment *held = heldPayment(state, network, address, hash);
    if (!held)
        return std::nullopt;
    WayForward way;
    way.kind = canCancel && held->nonce ? WayForward::Kind::cancel : WayForward::Kind::letGo;
    way.chain = held->chain;
    way.network = network;
    way.address = held->address;
    way.hash = held->hash;
    way.words = heldPaymentWords(state, *held);
    return way;
}

// The way forward from the held payment `hash`, when the check found it stuck and nothing a node
// shows keeps the account waiting besides.
std::optional<WayForward> wayForwardFrom(CVAppState &state, Chains network, const QString &address,
                                         const PaymentCheck &check, const std::string &hash)
{
    const QString named = QString::fromStdString(hash);
    if (check.shownPending || !check.stuck.contains(named))
        return std::nullopt;
    return wayForwardOf(state, network, address, named, check.canCancel);
}

WayForward unreadableWay()
{
    WayForward way;
    way.kind = WayForward::Kind::letGoUnreadable;
    return way;
}

} // namespace

std::optional<std::size_t> familiesHeldOutputNamer(chainlib::Chain &chain, const std::string &from,
                                                   const std::optional<PlannedPayment> &planned,
                                                   const std::vector<std::vector<chainlib::OutPoint>> &spendOneOf)
{
    try {
        if (auto *cardano = dynamic_cast<chainlib::Cardano *>(&chain)) {
            std::vector<chainlib::OutPoint> unspent;
            for (const auto &utxo : cardano->unspentOutputs(from))
                unspent.push_back({chainlib::toHex(utxo.txHash), static_cast<std::uint32_t>(utxo.index)});
            for (std::size_t i = 0; i < spendOneOf.size(); ++i)
                if (std::none_of(spendOneOf[i].begin(), spendOneOf[i].end(),
                                 [&](const chainlib::OutPoint &o) { return listedIn(unspent, o); }))
                    return i;
            return std::nullopt;
        }
        if (auto *utxo = dynamic_cast<chainlib::Bitcoin *>(&chain); utxo && planned) {
            chainlib::TransactionOptions options;
            options.memo = planned->memo.toStdString();
            options.spendOneOf = spendOneOf;
            utxo->skeletonFor(from, planned->recipient.toStdString(), planned->amount.toStdString(), options);
        }
    } catch (const chainlib::SpendsNoHeldOutput &e) {
        return e.held();
    } catch (const std::exception &e) {
        // The send itself will ask again, and refuse before signing.
        qWarning().noquote() << "Could not tell whether a held payment's outputs can be spent:" << e.what();
    }
    return std::nullopt;
}

std::optional<WayForward> heldWayForward(CVAppState &state, Chains network, const QString &address)
{
    const auto stuck = PendingPayments::of(state).stuck(network, address);
    return stuck ? wayForwardOf(state, network, address, stuck->hash, stuck->canCancel) : std::nullopt;
}

void setHeldOutputNamer(HeldOutputNamer namer)
{
    std::lock_guard lock(g_namerMutex);
    g_namer = std::move(namer);
}

QCoro::Task<HeldPaymentsCheck> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address,
                                                     std::optional<PlannedPayment> planned)
{
    QPointer<CVAppState> guard(state);
    // Nothing is posted again before the start's listing has shown it.
    co_await PendingPayments::of(*state).startListingDone();
    if (!guard)
        co_return HeldPaymentsCheck{};
    const auto network = paymentNetwork(chain);
    HeldPaymentsCheck result;
    // A record that does not read may be this account's: nothing is signed beside it.
    if (network && PendingPayments::of(*state).unreadableHolds(*network, address)) {
        result.refusal = unreadableHoldText();
        result.wayForward = unreadableWay();
        co_return result;
    }
    const std::vector<chainlib::PaymentRecord> held =
        network ? heldRecords(*state, *network, address) : std::vector<chainlib::PaymentRecord>{};
    // The planned payment's amount in base units, as the family is asked for it.
    if (planned) {
        try {
            if (!chain.id())
                throw std::invalid_argument("no asset");
            planned->amount = toBaseUnits(*chain.id(), state->supportedChains(), planned->amount);
        } catch (const std::exception &) {
            planned.reset();
        }
    }
    struct Answer
    {
        PaymentCheck check;
        std::optional<std::size_t> unnamable;
        std::optional<chainlib::PendingTransaction> onNetwork;
    };
    Answer answer;
    try {
        ChainPrep prep = ChainGateway::prepare(*state, chain);
        auto task = ChainGateway::withChain(std::move(prep), [held, a = address.toStdString(), planned,
                                                              namer = heldOutputNamer()](chainlib::Chain &c) {
            Answer out;
            out.check = checkPayments(c, held);
            if (out.check.pendingHash)
                return out;
            // Beside a held payment no node shows, the user is asked only about a payment that can
            // take its place.
            if (!out.check.spendOneOf.empty())
                out.unnamable = namer(c, a, planned, out.check.spendOneOf);
            if (out.unnamable)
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
    if (!guard || !network)
        co_return result;
    const PaymentCheck &check = answer.check;
    // Named, and their ways forward found, before what settled is let go.
    const HeldWords words = heldWordsOf(*state, *network, address);
    if (check.pendingHash) {
        if (const auto stuck = stuckHolding(check))
            result.wayForward = wayForwardFrom(*state, *network, address, check, *stuck);
        result.refusal = result.wayForward ? stuckText(result.wayForward->hash)
                                           : pendingPaymentText(QString::fromStdString(*check.pendingHash));
    } else if (answer.unnamable && *answer.unnamable < check.spendOneOfHashes.size()) {
        result.wayForward =
            wayForwardFrom(*state, *network, address, check, check.spendOneOfHashes[*answer.unnamable]);
        result.refusal = cannotReplaceText(check, words, answer.unnamable, result.wayForward.has_value());
    } else if (answer.onNetwork) {
        result.refusal = pendingPaymentText(QString::fromStdString(answer.onNetwork->hash.value_or(std::string())));
    } else {
        for (const auto &hash : check.spendOneOfHashes)
            result.replaced << wordsOf(words, hash);
    }
    applyCheck(state, *network, address, check);
    co_return result;
}

// ---- the look-up at start --------------------------------------------------------------------

namespace {

std::mutex g_wayForwardUiMutex;
WayForwardUi g_wayForwardUi;

} // namespace

void letGo(CVAppState *state, const WayForward &way)
{
    auto &payments = PendingPayments::of(*state);
    if (way.kind == WayForward::Kind::letGoUnreadable)
        payments.letGoUnreadable();
    else
        payments.letGo(way.network, way.address, way.hash);
}

void setWayForwardUi(WayForwardUi ui)
{
    std::lock_guard lock(g_wayForwardUiMutex);
    g_wayForwardUi = std::move(ui);
}

QCoro::Task<> offerWayForward(QString title, QString text, WayForward way)
{
    WayForwardUi ui;
    {
        std::lock_guard lock(g_wayForwardUiMutex);
        ui = g_wayForwardUi;
    }
    if (!ui) {
        qInfo().noquote() << title + QStringLiteral(": ") + text;
        co_return;
    }
    co_await ui(std::move(title), std::move(text), std::move(way));
}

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
    QStringList resent, cannotResend;
    QList<WayForward> ways;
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
        // Past its depth, whatever cannot be proven is offered its way forward; what no node shows
        // before then is listed.
        for (const QString &hash : check.stuck)
            if (const auto way = wayForwardFrom(*guard, account.network, account.address, check, hash.toStdString()))
                ways << *way;
        for (const QString &hash : check.unseen) {
            const bool offered = std::any_of(ways.begin(), ways.end(), [&](const WayForward &w) {
                return w.hash == hash && w.network == account.network;
            });
            if (!offered)
                (check.cannotRepost.contains(hash) ? cannotResend : resent) << wordsOf(words, hash.toStdString());
        }
        applyCheck(guard, account.network, account.address, check);
    }
    if (!resent.isEmpty() || !cannotResend.isEmpty())
        showPaymentNotice(kHeldAtStartTitle, heldAtStartText(resent, cannotResend));
    // The offers wait for the user: the posting services do not.
    if (payments)
        payments->endStartListing();
    if (payments && payments->hasUnreadable())
        co_await offerWayForward(kUnreadableTitle, unreadableAtStartText(), unreadableWay());
    for (const WayForward &way : std::as_const(ways)) {
        // Taken meanwhile (a send's check, the user's own choice) or settled: nothing to offer.
        if (!guard || !payments || !payments->holds(way.network, way.address, way.hash))
            continue;
        co_await offerWayForward(kHeldAtStartTitle, QString(), way);
    }
}

void watchHeldPaymentsAtStart(CVAppState *state)
{
    auto &payments = PendingPayments::of(*state);
    QObject::connect(&payments, &PendingPayments::loaded, state, [state] {
        auto &held = PendingPayments::of(*state);
        if (held.list().isEmpty() && !held.hasUnreadable())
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
