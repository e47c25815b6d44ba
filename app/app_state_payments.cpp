#include "app_state_payments.h"

#include "app_state.h"
#include "app_state_store.h"
#include "corvane/async/detached.h"

#include <QDebug>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Far above what one wallet ever holds pending; a larger entry is damaged.
constexpr qsizetype kMaxStoredText = 4 * 1024 * 1024;
constexpr qsizetype kMaxPayments = 1024;
constexpr qsizetype kMaxOutputs = 4096;
constexpr qsizetype kMaxTextField = 512;

bool isEvmAddress(const QString &address)
{
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9a-fA-F]{40}$"));
    return hex.match(address).hasMatch();
}

std::optional<QString> boundedText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > kMaxTextField)
        return std::nullopt;
    return text;
}

// A nonce or sequence: decimal digits only.
std::optional<QString> counter(const QJsonValue &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,78}$"));
    const auto text = boundedText(value);
    if (!text || !digits.match(*text).hasMatch())
        return std::nullopt;
    return text;
}

std::optional<PendingPayment> decodeOne(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    PendingPayment p;
    const auto chainName = boundedText(o.value(QLatin1String("chain")));
    const auto networkName = boundedText(o.value(QLatin1String("network")));
    const auto chain = chainName ? deserializeEnum<Chains>(*chainName) : std::nullopt;
    const auto network = networkName ? deserializeEnum<Chains>(*networkName) : std::nullopt;
    const auto address = boundedText(o.value(QLatin1String("address")));
    const auto hash = boundedText(o.value(QLatin1String("hash")));
    if (!chain || !network || !address || !hash || address->isEmpty() || hash->isEmpty())
        return std::nullopt;
    p.chain = *chain;
    p.network = *network;
    p.address = *address;
    p.hash = *hash;
    const QJsonValue outputs = o.value(QLatin1String("outputs"));
    if (!outputs.isUndefined()) {
        if (!outputs.isArray() || outputs.toArray().size() > kMaxOutputs)
            return std::nullopt;
        for (const QJsonValue &item : outputs.toArray()) {
            const QJsonObject out = item.toObject();
            const auto txid = boundedText(out.value(QLatin1String("txid")));
            const double index = out.value(QLatin1String("index")).toDouble(-1);
            if (!txid || txid->isEmpty() || index < 0 || index > 4294967295.0 || index != std::floor(index))
                return std::nullopt;
            p.outputs.append({*txid, static_cast<quint32>(index)});
        }
    }
    for (const auto &[key, field] : {std::pair{"nonce", &p.nonce}, std::pair{"sequence", &p.sequence}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        *field = counter(v);
        if (!*field)
            return std::nullopt;
    }
    if (const QJsonValue v = o.value(QLatin1String("since")); !v.isUndefined()) {
        const double ms = v.toDouble(-1);
        if (ms < 0 || ms > 9007199254740992.0 || ms != std::floor(ms))
            return std::nullopt;
        p.since = static_cast<qint64>(ms);
    }
    if (const QJsonValue v = o.value(QLatin1String("blockhash")); !v.isUndefined()) {
        static const QRegularExpression base58(QStringLiteral("^[1-9A-HJ-NP-Za-km-z]{32,44}$"));
        p.blockhash = boundedText(v);
        if (!p.blockhash || !base58.match(*p.blockhash).hasMatch())
            return std::nullopt;
    }
    return p;
}

} // namespace

bool sameSendingAddress(const QString &a, const QString &b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (isEvmAddress(x) && isEvmAddress(y))
        return x.compare(y, Qt::CaseInsensitive) == 0;
    return x == y;
}

bool PendingPayment::isFrom(Chains n, const QString &a) const
{
    return network == n && sameSendingAddress(address, a);
}

QString encodePendingPayments(const QList<PendingPayment> &payments)
{
    QJsonArray list;
    for (const auto &p : payments) {
        QJsonObject o;
        o.insert(QLatin1String("chain"), enumName(p.chain));
        o.insert(QLatin1String("network"), enumName(p.network));
        o.insert(QLatin1String("address"), p.address);
        o.insert(QLatin1String("hash"), p.hash);
        if (!p.outputs.isEmpty()) {
            QJsonArray outputs;
            for (const auto &out : p.outputs)
                outputs.append(QJsonObject{{QLatin1String("txid"), out.txid},
                                           {QLatin1String("index"), static_cast<double>(out.index)}});
            o.insert(QLatin1String("outputs"), outputs);
        }
        if (p.nonce)
            o.insert(QLatin1String("nonce"), *p.nonce);
        if (p.sequence)
            o.insert(QLatin1String("sequence"), *p.sequence);
        if (p.blockhash)
            o.insert(QLatin1String("blockhash"), *p.blockhash);
        if (p.since > 0)
            o.insert(QLatin1String("since"), static_cast<double>(p.since));
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

std::optional<QList<PendingPayment>> decodePendingPayments(const QString &text, int *dropped)
{
    if (text.size() > kMaxStoredText)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() > kMaxPayments)
        return std::nullopt;
    QList<PendingPayment> payments;
    for (const QJsonValue &item : doc.array()) {
        if (auto p = decodeOne(item))
            payments.append(std::move(*p));
        else if (dropped)
            ++*dropped;
    }
    return payments;
}

PendingPayments::PendingPayments(CVAppState *state) : QObject(state), m_state(state) {}

PendingPayments &PendingPayments::of(CVAppState &state)
{
    if (auto *own = state.findChild<PendingPayments *>(QString(), Qt::FindDirectChildrenOnly))
        return *own;
    return *new PendingPayments(&state);
}

void PendingPayments::remember(PendingPayment payment)
{
    const auto same = [&payment](const PendingPayment &p) {
        return p.isFrom(payment.network, payment.address) && p.hash == payment.hash;
    };
    const auto it = std::find_if(m_list.begin(), m_list.end(), same);
    if (it != m_list.end())
        *it = std::move(payment);
    else
        m_list.append(std::move(payment));
    persist();
}

void PendingPayments::forget(Chains network, const QString &address, const QStringList &hashes)
{
    const auto removed =
        m_list.removeIf([&](const PendingPayment &p) { return p.isFrom(network, address) && hashes.contains(p.hash); });
    if (removed > 0)
        persist();
}

void PendingPayments::persist()
{
    auto *store = m_state->secureStorage();
    if (!store) {
        qWarning().noquote() << storeKey << "changed before the secure store was opened; not saved";
        return;
    }
    // Not awaited: memory holds the payments whatever becomes of the write.
    corvane::async::runDetached(SecureStoreExtensions::setString(store, storeKey, encodePendingPayments(m_list)),
                                corvane::async::logErrorSink(QStringLiteral("Could not save %1: ").arg(storeKey)));
}

QCoro::Task<> PendingPayments::load()
{
    const auto text = co_await SecureStoreExtensions::getString(m_state->secureStorage(), storeKey);
    if (!text) {
        m_list.clear();
        co_return;
    }
    int dropped = 0;
    const auto payments = decodePendingPayments(*text, &dropped);
    if (!payments || dropped > 0)
        qDebug().noquote() << CVAppState::decodeFailureLine;
    if (payments)
        m_list = *payments;
}
