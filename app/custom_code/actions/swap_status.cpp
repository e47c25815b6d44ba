/*
 * Reads swap providers' halt flags from their status URLs and writes them into the provider
 * entries of the app state's chains. Both checks take the URL from the state, have fetchStatus
 * turn the reply into a StatusAnswer, and let applyFlags match it to entries. One check walks the
 * providers in turn and announces halted chains; the other handles a single provider and then runs
 * a callback. The state is used again after each await, so it must outlive them.
 */
#include "swap_status.h"

#include "app_state.h"
#include "managers/toast_service.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cmath>
#include <memory>

namespace pelko::services {

namespace {

// A status answer is a small object of flags; anything bigger is not read.
constexpr qint64 kMaxStatusBytes = 256 * 1024;

// The two fields separate silence from an unusable body: without an answer the callers leave the
// entries as they were, while an answer without flags makes applyFlags close the provider's chains
// that have a key.
struct StatusAnswer
{
    bool answered = false;     // false: no answer at all (refused, timed out, URL not allowed)
    std::optional<QJsonObject> flags; // absent: the body is not a JSON object
};

QCoro::Task<StatusAnswer> fetchStatus(QString url)
{
    StatusAnswer result;
    if (!isAllowedStatusUrl(url)) {
        qWarning().noquote() << "Status URL refused (https only):" << url;
        co_return result;
    }
    QNetworkAccessManager client;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(int(kStatusTimeLimit.count()));
    // The reply is declared after the client, so it is destroyed first, while its manager still
    // exists.
    std::unique_ptr<QNetworkReply> reply(co_await client.get(request));
    // Every HTTP status is an answer; only a reply without one failed.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_return result;
    result.answered = true;
    // Asking for one byte over the limit tells a body of exactly 262144 bytes, which is accepted,
    // from a longer one, which counts as answered without flags.
    const QByteArray body = reply->read(kMaxStatusBytes + 1);
    if (body.size() > kMaxStatusBytes)
        co_return result;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        result.flags = document.object();
    co_return result;
}

// The integer flag of `key`; absent when it is missing or not a whole number in range.
std::optional<qint64> flagOf(const std::optional<QJsonObject> &flags, const QString &key)
{
    if (!flags)
        return std::nullopt;
    const QJsonValue value = flags->value(key);
    // A flag sent as text or as true or false is not a number, so it counts as unreadable.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 1.5 fails the floor comparison. The bound stays below 2^53, up to which a double holds whole
    // numbers exactly, so the cast loses nothing.
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

// Writes the provider's flags into the offered chains; the names of the chains flagged 1.
QStringList applyFlags(CVAppState *state, SwapProviders provider, const StatusAnswer &answer)
{
    QStringList halted;
    for (const auto &record : state->supportedChains()) {
        if (!record)
            continue;
        SwapProviderDataStructPtr entry;
        for (const auto &e : record->swapProviders())
            if (e && e->swapProvider() == provider) {
                entry = e;
                break;
            }
        if (!entry)
            continue;
        // An entry without a key keeps the availability it had.
        if (entry->statusCheckKey().isEmpty()) {
            qDebug().noquote() << "Key not found " + enumName(provider) + " " + record->name();
            continue;
        }
        const auto flag = flagOf(answer.flags, entry->statusCheckKey());
        if (!flag) {
            // A flag that cannot be read marks the chain halted; the other chains go on.
            qWarning().noquote() << "Unreadable status flag" << entry->statusCheckKey() << "of" << enumName(provider);
            entry->setIsAvailable(false);
            continue;
        }
        // A flag of 2 closes the chain just as 1 does, but only 1 puts its name in the returned
        // list.
        entry->setIsAvailable(*flag == 0);
        if (*flag == 1)
            halted.append(record->name());
    }
    state->setSupportedChains(state->supportedChains());
    return halted;
}

} // namespace

bool isAllowedStatusUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress host(url.host());
    return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

QString unavailableChainsNotice(const QStringList &names, SwapProviders provider)
{
    QString joined;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            joined += i == names.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", ");
        joined += names[i];
    }
    return QStringLiteral("Trading is currently unavailable for ") + joined + QStringLiteral(" for ")
           + enumName(provider);
}

QCoro::Task<> updateSwapProvidersStatuses(CVAppState *state, SwapUiContext *ui)
{
    // Copied before the first await, so the loop does not walk the state's own list while
    // suspended.
    QList<std::pair<SwapProviders, QString>> providers;
    for (const auto &p : state->supportedSwapProviders())
        if (p && p->swapProvider() && !p->statusCheckUrl().isEmpty())
            providers.append({*p->swapProvider(), p->statusCheckUrl()});
    for (const auto &[provider, url] : providers) {
        const StatusAnswer answer = co_await fetchStatus(url);
        if (!answer.answered)
            co_return;
        const QStringList halted = applyFlags(state, provider, answer);
        if (!halted.isEmpty()) {
            CustomToast toast;
            toast.title = QStringLiteral("Unavailable Chains");
            toast.description = unavailableChainsNotice(halted, provider);
            toast.color = ui ? ui->errorColor() : QColor(Qt::red);
            toast.showErrorIcon = true;
            toast.durationSeconds = 12;
            if (auto *service = ToastService::current())
                co_await service->showCustomToast(std::move(toast));
        }
        // Runs even when no chain was halted, since a flag back at 0 changes an entry too.
        state->update();
    }
}

QCoro::Task<> updateSwapStatuses(CVAppState *state, SwapProviders provider, std::function<QCoro::Task<>()> callback)
{
    QString url;
    for (const auto &p : state->supportedSwapProviders())
        if (p && p->swapProvider() == provider) {
            url = p->statusCheckUrl();
            break;
        }
    if (url.isEmpty())
        co_return;
    const StatusAnswer answer = co_await fetchStatus(url);
    if (!answer.answered)
        co_return;
    applyFlags(state, provider, answer);
    // The callback is a by-value parameter, so a lambda's captures stay alive until its coroutine
    // has finished.
    if (callback)
        co_await callback();
}

} // namespace pelko::services
