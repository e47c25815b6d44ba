#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <stdexcept>

namespace pelko::platform {

enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other };
using ConnectionKinds = QList<ConnectionKind>;

// True when some connection other than "none" is reported.
bool hasConnection(const ConnectionKinds &kinds);

// The platform's connection state and name lookups. Reports are delivered on the thread that
// owns the object, and a report equal to the previous one is not delivered again.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<ConnectionKinds> checkConnectivity() = 0;
    // Resolves `host`: true when the answer holds an address and its first one is not null. A
    // failed lookup answers false.
    virtual QCoro::Task<bool> lookupHost(QString host) = 0;

signals:
    void connectivityChanged(const pelko::platform::ConnectionKinds &kinds);
};

// QNetworkInformation for the connection state and QHostInfo for lookups. Without a connectivity
// backend (a container, a headless test machine) the state reads as "other", so the lookup alone
// decides.
class SystemConnectivity : public Connectivity
{
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject *parent = nullptr);

    QCoro::Task<ConnectionKinds> checkConnectivity() override;
    QCoro::Task<bool> lookupHost(QString host) override;

private:
    ConnectionKinds current() const;
    void reportIfChanged();

    bool m_hasBackend = false;
    ConnectionKinds m_last;
};

} // namespace pelko::platform
