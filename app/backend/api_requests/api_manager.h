#pragma once
// The small REST call utility of the market-data calls: one GET over the application's
// QNetworkAccessManager, awaited with QCoro on the UI thread. A call never throws: a request that
// cannot be made answers status -1 with no body.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// Every market-data request ends within this time, connection and whole answer included, so a
// host that drips its answer cannot hold the Load page.
inline constexpr std::chrono::milliseconds kMarketRequestDeadline{20000};
// Far beyond any real answer; larger ones are cut off while they are read.
inline constexpr qint64 kMaxMarketAnswerBytes = 8 << 20;

// Ordered name/value pairs: headers and query parameters go out in the order given.
using ApiPairs = QList<std::pair<QString, QString>>;

enum class ApiCallType { GET };

// The description of one call, built for every call.
struct ApiCallOptions
{
    QString callName;
    ApiCallType callType = ApiCallType::GET;
    QString apiUrl;
    ApiPairs headers;
    ApiPairs params;
    QString bodyType;
    QString body;
    bool returnBody = true;
    bool encodeBodyUtf8 = false;
    bool decodeUtf8 = false;
    bool cache = false;
    bool isStreamingApi = false;
    bool alwaysAllowBody = false;

    bool operator==(const ApiCallOptions &) const = default;
};

struct ApiCallResponse
{
    // The body decoded as JSON; absent when it is not JSON.
    std::optional<QJsonValue> jsonBody;
    // The HTTP status; -1 when the request itself failed (refused, cut off, too slow, too large).
    int statusCode = -1;
    // The raw body of the answer; absent after a failure.
    std::optional<QByteArray> response;

    bool succeeded() const { return statusCode >= 200 && statusCode <= 299; }
    // The raw body when there was an answer, else the JSON body as text.
    QString bodyText() const;
};

class ApiManager
{
public:
    static ApiManager &instance();

    // Replaces the network access (tests); nullptr gives a fresh one. Requests in flight on the
    // old one end first.
    void setNetwork(std::shared_ptr<QNetworkAccessManager> network);
    // Ends every request in flight as a failed call, so no caller stays suspended: at shutdown,
    // while the event loop and the callers still exist.
    void abortAll();
    // Shorter limits for tests. A request past its deadline, or with a larger answer, is cut off
    // and reported as a failed request (-1).
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    void setMaxResponseBytes(qint64 bytes) { m_maxResponseBytes = bytes; }

    // The full URL of a call: "https://" in front when the URL does not begin with "http", then
    // the URI-component-encoded parameters after "?" (or "&" when the URL has a query already).
    static QString buildUrl(QString url, const ApiPairs &params);

    QCoro::Task<ApiCallResponse> makeApiCall(QString url, QString callName, ApiPairs headers = {},
                                             ApiPairs params = {});

    // The options of the last call (tests).
    const ApiCallOptions &lastOptions() const { return m_lastOptions; }

private:
    ApiManager();
    QNetworkAccessManager *network();

    std::shared_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_deadline = kMarketRequestDeadline;
    qint64 m_maxResponseBytes = kMaxMarketAnswerBytes;
    ApiCallOptions m_lastOptions;
};

// The market-data API (version 3): the base address is the deployment's host plus "/api/v3".
class CoinDataGroup
{
public:
    static QString baseUrl();
    // The deployment's market-data host (start-up; tests).
    static void setHost(const QString &host);
};

class GetPricesCall
{
public:
    // GET /coins/markets?ids=…&vs_currency=…
    static QCoro::Task<ApiCallResponse> call(QString apiKey = {}, QString ids = {}, QString currency = {});
};

class GetChartDataCall
{
public:
    // GET /coins/<id>/market_chart?vs_currency=…&days=…&precision=3
    static QCoro::Task<ApiCallResponse> call(QString apiKey = {}, QString coinId = {}, QString currency = {},
                                             std::optional<int> days = std::nullopt);
};
