#include "backend/api_requests/api_manager.h"

#include "backend/bounded_reader.h"
#include "platform/deployment.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// encodeURIComponent leaves these unescaped besides letters, digits and "-_.~".
const QByteArray kComponentSafe = QByteArrayLiteral("!*'()");

QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kComponentSafe));
}

std::optional<QJsonValue> decodeJson(const QByteArray &data)
{
    // Qt's parser refuses nesting deeper than it can handle, so depth stays bounded.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // A bare scalar is not a document: read it inside an array.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + data + "]", &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    return std::nullopt;
}

QString g_marketDataHost = pelko::Deployment().marketDataUrl();

} // namespace

QString ApiCallResponse::bodyText() const
{
    if (response)
        return QString::fromUtf8(*response);
    if (!jsonBody)
        return QString();
    if (jsonBody->isString())
        return jsonBody->toString();
    if (jsonBody->isArray())
        return QString::fromUtf8(QJsonDocument(jsonBody->toArray()).toJson(QJsonDocument::Compact));
    if (jsonBody->isObject())
        return QString::fromUtf8(QJsonDocument(jsonBody->toObject()).toJson(QJsonDocument::Compact));
    const QByteArray wrapped = QJsonDocument(QJsonArray{*jsonBody}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

ApiManager::ApiManager() = default;

ApiManager &ApiManager::instance()
{
    static ApiManager manager;
    return manager;
}

void ApiManager::setNetwork(std::shared_ptr<QNetworkAccessManager> network)
{
    abortAll();
    m_network = std::move(network);
}

void ApiManager::abortAll()
{
    if (!m_network)
        return;
    // A reply deleted with its manager never reports finished; abort() does, and resumes its caller.
    const auto replies = m_network->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QNetworkReply> reply : replies)
        if (reply && reply->isRunning())
            reply->abort();
}

QNetworkAccessManager *ApiManager::network()
{
    if (!m_network)
        m_network = std::make_shared<QNetworkAccessManager>();
    return m_network.get();
}

QString ApiManager::buildUrl(QString url, const ApiPairs &params)
{
    if (!url.startsWith(QLatin1String("http")))
        url.prepend(QLatin1String("https://"));
    if (params.isEmpty())
        return url;
    QStringList items;
    for (const auto &[key, value] : params)
        items << encodeComponent(key) + u'=' + encodeComponent(value);
    return url + (url.contains(u'?') ? u'&' : u'?') + items.join(u'&');
}

QCoro::Task<ApiCallResponse> ApiManager::makeApiCall(QString url, QString callName, ApiPairs headers, ApiPairs params)
{
    m_lastOptions = ApiCallOptions{};
    m_lastOptions.callName = callName;
    m_lastOptions.apiUrl = url;
    m_lastOptions.headers = headers;
    m_lastOptions.params = params;

    ApiCallResponse failed;
    const QUrl target = QUrl(buildUrl(url, params), QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty())
        co_return failed;

    QNetworkRequest request(target);
    // The key header must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    QPointer<QNetworkReply> reply = network()->get(request);
    pelko::net::BoundedReader reader(reply.data(), {m_deadline, m_maxResponseBytes});
    co_await qCoro(reply.data()).waitForFinished();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) {
        if (r)
            r->deleteLater();
    });
    if (!reply || reader.end() != pelko::net::ReplyEnd::Answered)
        co_return failed;
    ApiCallResponse answer;
    answer.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.response = reader.body();
    answer.jsonBody = decodeJson(*answer.response);
    co_return answer;
}

QString CoinDataGroup::baseUrl()
{
    QString host = g_marketDataHost;
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + QStringLiteral("/api/v3");
}

void CoinDataGroup::setHost(const QString &host)
{
    g_marketDataHost = host;
}

namespace {

ApiPairs marketHeaders(const QString &apiKey)
{
    ApiPairs headers{{QStringLiteral("accept"), QStringLiteral("application/json")}};
    // No key configured: ask without one rather than send an empty key.
    if (!apiKey.isEmpty())
        headers.append({QStringLiteral("x-cg-pro-api-key"), apiKey});
    return headers;
}

} // namespace

QCoro::Task<ApiCallResponse> GetPricesCall::call(QString apiKey, QString ids, QString currency)
{
    auto task = ApiManager::instance().makeApiCall(CoinDataGroup::baseUrl() + QStringLiteral("/coins/markets"),
                                                   QStringLiteral("getPrices"), marketHeaders(apiKey),
                                                   {{QStringLiteral("ids"), ids}, {QStringLiteral("vs_currency"), currency}});
    co_return co_await std::move(task);
}

QCoro::Task<ApiCallResponse> GetChartDataCall::call(QString apiKey, QString coinId, QString currency, std::optional<int> days)
{
    ApiPairs params{{QStringLiteral("vs_currency"), currency}};
    if (days)
        params.append({QStringLiteral("days"), QString::number(*days)});
    params.append({QStringLiteral("precision"), QStringLiteral("3")});
    // The id comes from the backend: encoded, so it stays one path segment.
    auto task = ApiManager::instance().makeApiCall(
        CoinDataGroup::baseUrl() + QStringLiteral("/coins/") + encodeComponent(coinId) + QStringLiteral("/market_chart"),
        QStringLiteral("getChartData"), marketHeaders(apiKey), params);
    co_return co_await std::move(task);
}
