#pragma once

#include "notification_manager.h"
#include "platform/connectivity.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace pelko {

// Watches the connection and keeps the no-internet notice in step with it. Checks are numbered:
// when reports come close together, only the answer of the latest check is applied, so a slow
// lookup from an older report can never undo a newer result.
class ConnectionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    struct Options
    {
        QString host;             // looked up to decide reachability
        bool forceOnline = false; // tests and screenshots: always online, no lookups, no notice
    };

    ConnectionManager(platform::Connectivity *connectivity, NotificationManager *notifications,
                      Options options, QObject *parent = nullptr);

    // Reads the state, checks it and follows every later report. Called once, not awaited. A
    // failing first query ends the watch before it subscribes; it is reported to the log.
    QCoro::Task<> initialize();

    bool isConnected() const { return m_isConnected; }
    const platform::ConnectionKinds &connectivity() const { return m_connectivity; }
    // Checks whose lookup has not answered yet.
    int checksRunning() const { return m_running; }

signals:
    void isConnectedChanged(bool connected);
    // Every reported list of connection kinds.
    void connectivityReported(const pelko::platform::ConnectionKinds &kinds);
    void checkFinished();

private:
    void onReport(const platform::ConnectionKinds &kinds);
    QCoro::Task<> checkInternetConnection(platform::ConnectionKinds kinds);
    QCoro::Task<bool> hasNetwork();

    platform::Connectivity *m_platform;
    NotificationManager *m_notifications;
    Options m_options;
    bool m_isConnected = false;
    platform::ConnectionKinds m_connectivity;
    quint64 m_lastCheck = 0;
    int m_running = 0;
    bool m_subscribed = false;
};

} // namespace pelko
