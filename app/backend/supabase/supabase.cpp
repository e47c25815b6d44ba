/*
 * Turns table selects and procedure calls into HTTP requests, and their answers into JSON or a
 * thrown SupabaseError. A builder made by `from()` only collects filters and headers; `execute()`
 * and `rpc()` both end in `send()`, which builds the address, adds the key, waits within the time
 * and size limits and sorts the outcome. The builder keeps a plain pointer to its client, so the
 * client must outlive the awaited request. SupaCorvane holds the shared client, and `client()`
 * throws while it holds none.
 */
#include "backend/supabase/supabase.h"

#include "backend/bounded_reader.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

// The message is stored as UTF-8, so whoever reads `what()` must decode it as UTF-8.
SupabaseError::SupabaseError(int status, QString code, const QString &message, QString details, QString hint)
    : std::runtime_error(message.toStdString()), m_status(status), m_code(std::move(code)),
      m_details(std::move(details)), m_hint(std::move(hint))
{
}

// Replaces the backend's message with a fixed text for the user but passes status, code, details
// and hint on. It is also a SupabaseError, so a handler for this type must stand before one for
// the base.
WalletConfigOwnerError::WalletConfigOwnerError(int status, QString code, QString details, QString hint)
    : SupabaseError(status, std::move(code),
                    QStringLiteral("This wallet's cloud copy is held by another owner proof (it was created elsewhere), "
                                   "so it cannot be changed from this wallet. Your contacts and settings on this "
                                   "device are unchanged."),
                    std::move(details), std::move(hint))
{
}

namespace {

// Every byte but the unreserved ones is escaped, so "+", "&" and "=" in a value stay data.
QString encode(const QString &text)
{
    // Percent-encoding works on the UTF-8 bytes and leaves plain ASCII, so the Latin-1 step loses
    // nothing: `a b&c` becomes `a%20b%26c`.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString textOf(const QJsonValue &v)
{
    // A missing field, a JSON null and a number all give a null string, so error bodies without
    // some fields need no special case.
    return v.isString() ? v.toString() : QString();
}

} // namespace

PostgrestFilterBuilder::PostgrestFilterBuilder(const SupabaseClient *client, QString table, QString columns)
    : m_client(client), m_table(std::move(table)), m_columns(std::move(columns))
{
}

PostgrestFilterBuilder &PostgrestFilterBuilder::eq(const QString &column, const QString &value)
{
    // Kept unescaped in PostgREST's `operator.value` form; `execute()` does the escaping.
    // `eq("id", "7")` is stored as `id` and `eq.7`, and a second filter on the same column is
    // added, not swapped in.
    m_filters.append({column, QStringLiteral("eq.") + value});
    return *this;
}

PostgrestFilterBuilder &PostgrestFilterBuilder::eq(const QString &column, qint64 value)
{
    return eq(column, QString::number(value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::eq(const QString &column, bool value)
{
    // Both branches must be QStrings: a plain char pointer converts to bool before it converts to
    // QString, and would call this overload again.
    return eq(column, value ? QStringLiteral("true") : QStringLiteral("false"));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::header(const QByteArray &name, const QString &value)
{
    m_headers.append({name, value});
    return *this;
}

std::optional<QString> PostgrestFilterBuilder::eqValue(const QString &column) const
{
    // Cutting three characters removes the `eq.` prefix, so `eq.abc` gives `abc`.
    for (const auto &[c, f] : m_filters)
        if (c == column && f.startsWith(QStringLiteral("eq.")))
            return f.mid(3);
    // Tells "no such filter" apart from a filter on an empty text, which gives an empty string.
    return std::nullopt;
}

QCoro::Task<QJsonArray> PostgrestFilterBuilder::execute() const
{
    // PostgREST ignores blanks in the select list outside quotes; leaving them out keeps the
    // address short.
    QString columns;
    // Blanks inside double quotes belong to a column name and stay: `id, "full name"` becomes
    // `id,"full name"`.
    bool quoted = false;
    for (QChar c : m_columns) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        columns += c;
    }
    // Column `*` with one filter gives `select=%2A&id=eq.7`; the dot is an unreserved character,
    // so the operator prefix stays readable.
    QString query = QStringLiteral("select=") + encode(columns);
    for (const auto &[column, filter] : m_filters)
        query += u'&' + encode(column) + u'=' + encode(filter);
    const QJsonValue body = co_await m_client->send(QStringLiteral("/rest/v1/") + encode(m_table), query,
                                                    m_headers, std::nullopt);
    // An empty table answers `[]` and passes; an object, or the null that `send()` gives for an
    // empty body, is refused here.
    if (!body.isArray())
        throw SupabaseError(200, QStringLiteral("PGRST000"), QStringLiteral("The backend did not answer a list of rows"));
    co_return body.toArray();
}

SupabaseClient::SupabaseClient(QUrl url, QString anonKey, std::shared_ptr<QNetworkAccessManager> network)
    : m_url(std::move(url)), m_anonKey(std::move(anonKey)), m_network(std::move(network))
{
    // A manager made here belongs to the thread that builds the client, and requests must be sent
    // from that thread.
    if (!m_network)
        m_network = std::make_shared<QNetworkAccessManager>();
}

PostgrestFilterBuilder SupabaseClient::from(const QString &table, const QString &columns) const
{
    return PostgrestFilterBuilder(this, table, columns);
}

QCoro::Task<QJsonValue> SupabaseClient::rpc(const QString &function, const QJsonObject &args) const
{
    // Without arguments the body is still `{}`, and having a body is what makes `send()` post.
    co_return co_await send(QStringLiteral("/rest/v1/rpc/") + encode(function), QString(), {},
                            QJsonDocument(args).toJson(QJsonDocument::Compact));
}

// The arguments are taken by value so that the coroutine owns them across its wait, when the
// caller's temporaries may be gone.
QCoro::Task<QJsonValue> SupabaseClient::send(QString path, QString query,
                                             QList<std::pair<QByteArray, QString>> headers,
                                             std::optional<QByteArray> body) const
{
    QUrl url = m_url;
    // The base path is read in encoded form because the strict mode below expects encoded text.
    // Trailing slashes go first, so `/a/` and `/rest/v1/t` join as `/a/rest/v1/t`.
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);

    QNetworkRequest request(url);
    // A redirect would carry the key to wherever the answer points: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", m_anonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + m_anonKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // These come after the client's own headers, and setting a raw header replaces one of the same
    // name.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value.toUtf8());

    QNetworkReply *reply;
    // Tests whether a body was given, not whether it has content: an empty byte array would still
    // be posted.
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = m_network->post(request, *body);
    } else {
        reply = m_network->get(request);
    }
    pelko::net::BoundedReader reader(reply, {m_deadline, m_maxAnswerBytes});
    co_await qCoro(reply).waitForFinished();
    // Frees the reply on each way out below, the throws included. The reader is destroyed after
    // this owner, and the deferred delete keeps the reply alive until then.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    switch (reader.end()) {
    case pelko::net::ReplyEnd::Answered:
        break;
    case pelko::net::ReplyEnd::TimedOut:
        throw SupabaseError(0, QString(), QStringLiteral("The backend did not answer in time"));
    case pelko::net::ReplyEnd::TooLarge:
        throw SupabaseError(0, QString(), QStringLiteral("The backend's answer is too large"));
    case pelko::net::ReplyEnd::NoAnswer: {
        // The network layer's own name for the failure is for the log; the text may reach a screen.
        const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        qWarning().noquote() << "Backend: no answer:" << QString::fromLatin1(kind ? kind : "unknown error");
        throw SupabaseError(0, QString(), QStringLiteral("The backend could not be reached"));
    }
    }
    // A missing status attribute reads as 0 and so falls into the failure branch.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reader.body();
    QJsonParseError parseError{};
    const QJsonDocument doc = data.isEmpty() ? QJsonDocument() : QJsonDocument::fromJson(data, &parseError);
    if (status < 200 || status > 299) {
        // A body that is no JSON object, such as a proxy's HTML page, gives an empty object here;
        // all four texts are then empty and the fallback with the status number is used.
        const QJsonObject e = doc.object();
        const QString message = textOf(e.value(QStringLiteral("message")));
        const QString code = textOf(e.value(QStringLiteral("code")));
        const QString details = textOf(e.value(QStringLiteral("details")));
        const QString hint = textOf(e.value(QStringLiteral("hint")));
        // The wallet-config procedures refuse a write whose owner proof differs from the stored one
        // with this text (supabase/migrations).
        if (code == QStringLiteral("42501") && message == QStringLiteral("wallet config owner proof does not match"))
            throw WalletConfigOwnerError(status, code, details, hint);
        QString fallback = QStringLiteral("The backend answered with status %1").arg(status);
        if (status >= 300 && status <= 399)
            fallback = QStringLiteral("The backend answered with a redirect (status %1), which is not followed").arg(status);
        throw SupabaseError(status, code, message.isEmpty() ? fallback : message, details, hint);
    }
    if (data.isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    if (parseError.error != QJsonParseError::NoError) {
        // A bare JSON scalar (a procedure's number or text) is not a document: wrap it.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + data + "]", &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw SupabaseError(status, QStringLiteral("PGRST000"), QStringLiteral("The backend's answer is not JSON"));
        // For the answer `42` the wrapped text is `[42]`, and its first element is the number.
        co_return wrapped.array().at(0);
    }
    co_return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

SupaCorvane &SupaCorvane::instance()
{
    static SupaCorvane holder;
    return holder;
}

void SupaCorvane::initialize(const QUrl &url, const QString &anonKey, std::shared_ptr<QNetworkAccessManager> network)
{
    instance().m_client = std::make_shared<SupabaseClient>(url, anonKey, std::move(network));
}

void SupaCorvane::setClient(std::shared_ptr<SupabaseClient> client)
{
    instance().m_client = std::move(client);
}

// The returned reference lasts only as long as the client is held: `initialize()` and
// `setClient()` drop the earlier one.
SupabaseClient &SupaCorvane::client() const
{
    if (!m_client)
        throw SupabaseError(0, QString(), QStringLiteral("The backend client has not been started"));
    return *m_client;
}
