#pragma once
// The hosted backend's client: table reads and procedure calls in the PostgREST protocol of a
// Supabase project, over QNetworkAccessManager, awaited with QCoro on the UI thread.

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

// A failed backend request. The text never holds the address, a header or a key.
class SupabaseError : public std::runtime_error
{
public:
    SupabaseError(int status, QString code, const QString &message, QString details = {}, QString hint = {});
    int status() const { return m_status; }  // HTTP status; 0 when no answer came
    const QString &code() const { return m_code; }  // PostgREST or PostgreSQL error code
    const QString &details() const { return m_details; }
    const QString &hint() const { return m_hint; }

private:
    int m_status;
    QString m_code, m_details, m_hint;
};

// A write to a wallet's cloud copy refused because the copy is bound to another owner proof: its
// id (the hash of the wallet's Bitcoin address) is public, so someone else may have created it
// first. Nothing was changed, on the backend or on this device.
class WalletConfigOwnerError : public SupabaseError
{
public:
    WalletConfigOwnerError(int status, QString code, QString details, QString hint);
};

class SupabaseClient;

// Every request ends within this time, connection and whole answer included: a host that drips
// its answer fails like one that refuses the connection.
inline constexpr std::chrono::milliseconds kBackendRequestDeadline{20000};
// Far beyond any answer of the backend (a cloud copy is at most 512 KiB of hex); larger answers
// are cut off while they are read.
inline constexpr qint64 kMaxBackendAnswerBytes = 8 << 20;

// A select being built: `from(table).select(columns).eq(column, value)`, then `execute()`.
class PostgrestFilterBuilder
{
public:
    PostgrestFilterBuilder(const SupabaseClient *client, QString table, QString columns);

    PostgrestFilterBuilder &eq(const QString &column, const QString &value);
    PostgrestFilterBuilder &eq(const QString &column, qint64 value);
    PostgrestFilterBuilder &eq(const QString &column, bool value);
    // An extra request header (row-level rules may read them).
    PostgrestFilterBuilder &header(const QByteArray &name, const QString &value);

    const QString &table() const { return m_table; }
    // The value of the first equality filter on the column.
    std::optional<QString> eqValue(const QString &column) const;

    // The rows in the order the backend returned them.
    QCoro::Task<QJsonArray> execute() const;

private:
    const SupabaseClient *m_client;
    QString m_table, m_columns;
    QList<std::pair<QString, QString>> m_filters;
    QList<std::pair<QByteArray, QString>> m_headers;
};

class SupabaseClient
{
public:
    // `url` is the project address (the REST layer is under "/rest/v1"), `anonKey` its public key.
    SupabaseClient(QUrl url, QString anonKey, std::shared_ptr<QNetworkAccessManager> network = {});

    PostgrestFilterBuilder from(const QString &table, const QString &columns = QStringLiteral("*")) const;
    // Calls a stored procedure with named arguments; the answer's JSON (null for no content).
    QCoro::Task<QJsonValue> rpc(const QString &function, const QJsonObject &args = {}) const;

    const QUrl &url() const { return m_url; }
    // Shorter limits for tests.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }

private:
    friend class PostgrestFilterBuilder;
    QCoro::Task<QJsonValue> send(QString path, QString query, QList<std::pair<QByteArray, QString>> headers,
                                 std::optional<QByteArray> body) const;

    QUrl m_url;
    QString m_anonKey;
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_deadline = kBackendRequestDeadline;
    qint64 m_maxAnswerBytes = kMaxBackendAnswerBytes;
};

// The process-wide holder of the client that start-up initialised.
class SupaCorvane
{
public:
    static SupaCorvane &instance();
    // Called once by start-up with the deployment's project address and public key.
    static void initialize(const QUrl &url, const QString &anonKey,
                           std::shared_ptr<QNetworkAccessManager> network = {});
    // Replaces the client (tests).
    static void setClient(std::shared_ptr<SupabaseClient> client);

    bool isInitialized() const { return m_client != nullptr; }
    // Throws SupabaseError when start-up has not initialised the client.
    SupabaseClient &client() const;

private:
    std::shared_ptr<SupabaseClient> m_client;
};
