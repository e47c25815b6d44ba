#include "connection_manager.h"

#include "corvane/async/detached.h"

#include <QDebug>
#include <QPointer>

namespace pelko {

ConnectionManager::ConnectionManager(platform::Connectivity *connectivity, NotificationManager *notifications,
                                     Options options, QObject *parent)
    : QObject(parent), m_platform(connectivity), m_notifications(notifications), m_options(std::move(options))
{
}

QCoro::Task<> ConnectionManager::initialize()
{
    if (m_subscribed)
        co_return;
    m_subscribed = true;
    QPointer<ConnectionManager> self(this);
    platform::ConnectionKinds kinds;
    try {
        kinds = co_await m_platform->checkConnectivity();
    } catch (...) {
        qWarning().noquote() << "Connectivity query failed:" << corvane::async::describeError(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    connect(m_platform, &platform::Connectivity::connectivityChanged, this, &ConnectionManager::onReport);
    onReport(kinds);
}

void ConnectionManager::onReport(const platform::ConnectionKinds &kinds)
{
    m_connectivity = kinds;
    emit connectivityReported(kinds);
    corvane::async::runDetached(checkInternetConnection(kinds),
                                corvane::async::logErrorSink(QStringLiteral("Connection check failed: ")));
}

QCoro::Task<bool> ConnectionManager::hasNetwork()
{
    co_return co_await m_platform->lookupHost(m_options.host);
}

QCoro::Task<> ConnectionManager::checkInternetConnection(platform::ConnectionKinds kinds)
{
    const quint64 number = ++m_lastCheck;
    ++m_running;
    // The manager may be gone when the lookup returns: every later access goes through `self`.
    QPointer<ConnectionManager> self(this);
    struct Done
    {
        QPointer<ConnectionManager> &self;
        ~Done()
        {
            if (!self)
                return;
            --self->m_running;
            emit self->checkFinished();
        }
    } done{self};

    bool connected = false;
    if (m_options.forceOnline)
        connected = true;
    else if (platform::hasConnection(kinds))
        connected = co_await hasNetwork(); // an error ends this check; the notice keeps its state

    if (!self || number != m_lastCheck)
        co_return; // a newer report has been checked or is being checked

    if (connected != m_isConnected) {
        m_isConnected = connected;
        emit isConnectedChanged(connected);
    }
    if (connected)
        m_notifications->dismissToast();
    else
        m_notifications->showCustomToast();
}

} // namespace pelko
