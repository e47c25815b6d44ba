// The chain list the Load page waits for: its backend requests go out together, not one round trip
// after another, and start while the splash shows. A stand-in backend on this thread holds each
// answer until the requests it waits for have all arrived, which a load asking one after another
// never reaches.

#include "../../test_support.h"

#include "app_state.h"
#include "backend/supabase/supabase.h"
#include "custom_code/actions/init_chains_and_providers.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using pelko::test::waitUntil;

QJsonObject tokenRow(int id, const char *internal, const char *factory)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("internal_id"), QString::fromLatin1(internal)},
            {QStringLiteral("token_id"), id},
            {QStringLiteral("name"), QString::fromLatin1(internal)},
            {QStringLiteral("factory_name"), QString::fromLatin1(factory)},
            {QStringLiteral("primaryChainColor"), QStringLiteral("#627EEA")},
            {QStringLiteral("parent"), QJsonValue()},
            {QStringLiteral("fee_token"), QJsonValue()},
            {QStringLiteral("tokens"), QJsonObject{{QStringLiteral("conversion"), 1e8}}}};
}

// Answers each request by its table; holds a table's answers until `expected` requests of it and
// of the tables it waits for have come in.
class HoldingBackend : public QObject
{
public:
    HoldingBackend()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // The tables asked for, in order of arrival.
    QStringList arrived;
    // Answers go out only once every request of the group has arrived.
    QList<QStringList> groups{{QStringLiteral("app_swap_provider"), QStringLiteral("app_token")},
                              {QStringLiteral("token_swap_provider"), QStringLiteral("token_swap_provider"),
                               QStringLiteral("token_swap_provider")}};

    // Every group answered again once as many more requests of it came (a second load).
    void reset()
    {
        arrived.clear();
        m_held.clear();
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            socket->setProperty("request", request);
            return;
        }
        socket->setProperty("request", QByteArray());
        const QByteArray line = request.left(request.indexOf("\r\n"));
        const QByteArray path = line.split(' ').value(1);
        const QString table = QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1).split('?').value(0));
        arrived << table;
        m_held.append({QPointer<QTcpSocket>(socket), table});
        release();
    }
    void release()
    {
        for (const QStringList &group : groups) {
            QStringList waiting = group;
            for (const QString &table : arrived)
                waiting.removeOne(table);
            if (!waiting.isEmpty())
                continue;
            for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
                if (!group.contains(m_held[i].second))
                    continue;
                answer(m_held[i].first, m_held[i].second);
                m_held.removeAt(i);
            }
        }
    }
    static void answer(QTcpSocket *socket, const QString &table)
    {
        if (!socket)
            return;
        QJsonArray rows;
        if (table == QLatin1String("app_token"))
            rows = {tokenRow(1, "Ethereum", "ethereum"), tokenRow(2, "Solana", "solana"), tokenRow(3, "Bitcoin", "bitcoin")};
        const QByteArray body = QJsonDocument(rows).toJson(QJsonDocument::Compact);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n" + body);
    }

    QTcpServer m_server;
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_held;
};

TEST(ChainListRequests, GoOutTogetherAndTheListKeepsTheBackendsOrder)
{
    HoldingBackend backend;
    SupabaseClient client(backend.url(), QStringLiteral("key"));
    std::optional<QList<SupportedSwapProviderDataStructPtr>> providers;
    std::optional<QList<ChainDataStructPtr>> chains;
    bool done = false;
    std::string failure;
    auto load = [](const SupabaseClient *c, ChainsAndProvidersSink sink, bool *finished, std::string *error) -> QCoro::Task<> {
        try {
            co_await loadChainsAndProviders(*c, std::move(sink));
        } catch (const std::exception &e) {
            *error = e.what();
        }
        *finished = true;
    };
    load(&client, {[&](auto p) { providers = p; }, [&](auto c) { chains = c; }}, &done, &failure);

    ASSERT_TRUE(waitUntil([&] { return done; })) << "a request waited for the answer of another; arrived: "
                                                 << backend.arrived.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(backend.arrived.size(), 5);
    ASSERT_TRUE(providers && chains);
    ASSERT_EQ(chains->size(), 3);
    EXPECT_EQ(chains->at(0)->id(), Chains::Ethereum);
    EXPECT_EQ(chains->at(1)->id(), Chains::Solana);
    EXPECT_EQ(chains->at(2)->id(), Chains::Bitcoin);
}

// Started while the splash shows, the load is the one the Load page's step then waits for: no
// second request; the step after it (a retry) asks again.
TEST(ChainListRequests, TheLoadStartedEarlyIsTheOneTheStepAwaits)
{
    HoldingBackend backend;
    SupabaseClient client(backend.url(), QStringLiteral("key"));
    CVAppState state;
    auto step = [](CVAppState *s, const SupabaseClient *c, bool *finished, std::string *error) -> QCoro::Task<> {
        try {
            co_await initChainsAndProviders(s, *c);
        } catch (const std::exception &e) {
            *error = e.what();
        }
        *finished = true;
    };

    startChainsAndProviders(&state, client);
    startChainsAndProviders(&state, client);
    ASSERT_TRUE(waitUntil([&] { return state.supportedChains().size() == 3; })) << "loaded before any step asked";
    EXPECT_EQ(backend.arrived.size(), 5);

    bool done = false;
    std::string failure;
    step(&state, &client, &done, &failure);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(failure, "");
    EXPECT_EQ(backend.arrived.size(), 5) << "the step took the early load";

    backend.reset();
    done = false;
    step(&state, &client, &done, &failure);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(backend.arrived.size(), 5) << "a retry asks again";
}

} // namespace
