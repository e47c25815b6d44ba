#pragma once
// A loopback HTTP host (127.0.0.1, a free port) on the test's own event loop that answers every
// request with a success status and then misbehaves with the body:
//   Drip    announces a body and sends one byte of it every `dripInterval`, never finishing;
//   Flood   sends a valid JSON body of `floodBytes` as fast as the client takes it, with its
//           length announced or not (then the body ends when the connection closes);
//   CutOff  announces 100 bytes, sends the valid JSON "[]" and closes the connection;
//   Silent  takes the request and never answers, as a proxy or firewall that accepts and hangs.
// It records how many requests it heard and how many body bytes it handed to its sockets.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>

namespace pelko::test {

class HostileHost
{
public:
    enum class Mode { Drip, Flood, CutOff, Silent };

    explicit HostileHost(Mode mode) : m_mode(mode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request[socket] += socket->readAll();
                    if (m_request[socket].contains("\r\n\r\n") && !socket->property("answering").toBool()) {
                        socket->setProperty("answering", true);
                        ++m_heard;
                        answer(socket);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int connections() const { return m_connections; }
    int requestsHeard() const { return m_heard; }
    qint64 bytesServed() const { return m_served; }

    std::chrono::milliseconds dripInterval{50};
    qint64 floodBytes = 64 << 20;
    bool announceLength = true;

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        switch (m_mode) {
        case Mode::Drip: {
            socket->write(head + "Content-Length: 1000000\r\n\r\n");
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
                socket->write("[", 1);
                ++m_served;
            });
            timer->start(dripInterval);
            break;
        }
        case Mode::Flood: {
            if (announceLength)
                head += "Content-Length: " + QByteArray::number(floodBytes) + "\r\n";
            socket->write(head + "Connection: close\r\n\r\n");
            // ["xxx…x"]: one long text, so a client that reads it all also decodes it.
            auto sent = std::make_shared<qint64>(0);
            auto feed = [this, socket, sent] {
                const QPointer<QTcpSocket> alive(socket);
                while (alive && alive->state() == QAbstractSocket::ConnectedState && *sent < floodBytes
                       && alive->bytesToWrite() < (256 << 10)) {
                    QByteArray chunk(qMin<qint64>(64 << 10, floodBytes - *sent), 'x');
                    if (*sent == 0)
                        chunk.replace(0, 2, "[\"");
                    if (*sent + chunk.size() == floodBytes)
                        chunk.replace(chunk.size() - 2, 2, "\"]");
                    alive->write(chunk);
                    *sent += chunk.size();
                    m_served += chunk.size();
                }
                if (alive && *sent == floodBytes && alive->bytesToWrite() == 0)
                    alive->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed);
            feed();
            break;
        }
        case Mode::CutOff:
            socket->write(head + "Content-Length: 100\r\n\r\n[]");
            m_served += 2;
            socket->disconnectFromHost();
            break;
        case Mode::Silent:
            break;
        }
    }

    Mode m_mode;
    QHash<QTcpSocket *, QByteArray> m_request;
    int m_connections = 0;
    int m_heard = 0;
    qint64 m_served = 0;
    QTcpServer m_server;  // last: its sockets go first
};

} // namespace pelko::test
