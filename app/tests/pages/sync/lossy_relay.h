#pragma once
// A loopback TCP relay (127.0.0.1, a free port, on the test's own event loop) in front of the
// local gateway that loses one stored procedure's traffic: its request (the gateway never sees
// it) or its answer (the gateway carries the call out, and the client's connection is dropped
// before a byte of the answer reaches it). Everything else passes both ways, addressed to the
// gateway.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace pelko::test {

class LossyRelay
{
public:
    enum class Lose { Request, Answer };

    LossyRelay(quint16 target, QString procedure, Lose lose)
        : m_target(target), m_path("/rest/v1/rpc/" + procedure.toUtf8() + ' '), m_lose(lose)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                relay(client);
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // How many calls of the procedure were lost (a client may send one again on a new connection).
    int lost() const { return m_lost; }
    // Runs when a call of the procedure reaches the relay, before it is lost or passed on.
    std::function<void()> onCall;

private:
    void relay(QTcpSocket *client)
    {
        client->setParent(&m_server);
        auto *upstream = new QTcpSocket(client);
        // Bytes from the client wait here until the gateway's connection is up.
        auto pending = std::make_shared<QByteArray>();
        // The connection carries a call whose answer is to be lost.
        auto doomed = std::make_shared<bool>(false);
        QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, pending] {
            upstream->write(*pending);
            pending->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, pending, doomed] {
            // The gateway answers only requests addressed to it, port included.
            QByteArray bytes = client->readAll();
            bytes.replace("Host: 127.0.0.1:" + QByteArray::number(m_server.serverPort()),
                          "Host: 127.0.0.1:" + QByteArray::number(m_target));
            if (bytes.contains("POST " + m_path)) {
                if (onCall)
                    onCall();
                ++m_lost;
                if (m_lose == Lose::Request) {
                    client->abort();
                    return;
                }
                *doomed = true;
            }
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(bytes);
            else
                pending->append(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, doomed] {
            const QByteArray bytes = upstream->readAll();
            if (*doomed) {
                client->abort();
                return;
            }
            client->write(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }

    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_path;
    Lose m_lose;
    int m_lost = 0;
};

} // namespace pelko::test
