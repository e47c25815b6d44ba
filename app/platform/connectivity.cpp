/*
 * Tells what kind of connection the device has and whether a host name resolves. The constructor
 * subscribes to Qt's network information and records the starting state; each later signal reads
 * the state afresh and is passed on only if it differs from m_last. Lookups run apart from that
 * state.
 */
#include "connectivity.h"

#include "corvane/async/async_result.h"

#include <QHostInfo>
#include <QNetworkInformation>

namespace pelko::platform {

// {None, Wifi} gives true; {None} and an empty list give false.
bool hasConnection(const ConnectionKinds &kinds)
{
    for (auto kind : kinds) {
        if (kind != ConnectionKind::None)
            return true;
    }
    return false;
}

SystemConnectivity::SystemConnectivity(QObject *parent) : Connectivity(parent)
{
    // instance() is null until a backend is loaded, so the load must come first.
    m_hasBackend = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance();
    if (m_hasBackend) {
        auto *info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivity::reportIfChanged);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivity::reportIfChanged);
    }
    // Without this starting value the first signal would be compared with an empty list and
    // reported even if nothing had changed.
    m_last = current();
}

ConnectionKinds SystemConnectivity::current() const
{
    if (!m_hasBackend)
        return {ConnectionKind::Other};
    auto *info = QNetworkInformation::instance();
    // Tested before the medium, so a disconnected device reads as None whatever medium is named.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectionKind::None};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::Wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::Bluetooth};
    default:
        return {ConnectionKind::Other};
    }
}

void SystemConnectivity::reportIfChanged()
{
    const auto kinds = current();
    if (kinds == m_last)
        return;
    m_last = kinds;
    emit connectivityChanged(kinds);
}

QCoro::Task<ConnectionKinds> SystemConnectivity::checkConnectivity()
{
    co_return current();
}

QCoro::Task<bool> SystemConnectivity::lookupHost(QString host)
{
    corvane::async::AsyncResult<bool> result;
    QHostInfo::lookupHost(host, this, [result](const QHostInfo &info) mutable {
        // isEmpty() is tested before first(), which must not be called on an empty list.
        const auto addresses = info.addresses();
        result.setValue(info.error() == QHostInfo::NoError && !addresses.isEmpty() && !addresses.first().isNull());
    });
    co_return co_await result;
}

} // namespace pelko::platform
