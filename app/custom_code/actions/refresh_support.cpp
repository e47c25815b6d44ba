#include "custom_code/actions/refresh_support.h"

#include <QStringList>
#include <QVariant>

namespace pelko::services {

quint64 RefreshSerial::next(QObject *owner, const char *kind)
{
    const quint64 serial = owner->property(kind).toULongLong() + 1;
    owner->setProperty(kind, serial);
    return serial;
}

bool RefreshSerial::isLatest(const QObject *owner, const char *kind, quint64 serial)
{
    return owner->property(kind).toULongLong() == serial;
}

namespace {
const char kShownFailures[] = "pelkoShownFailures";
}

bool FailureEpisodes::begin(QObject *owner, const QString &key)
{
    QStringList shown = owner->property(kShownFailures).toStringList();
    if (shown.contains(key))
        return false;
    shown << key;
    owner->setProperty(kShownFailures, shown);
    return true;
}

void FailureEpisodes::end(QObject *owner, const QString &key)
{
    QStringList shown = owner->property(kShownFailures).toStringList();
    if (shown.removeAll(key))
        owner->setProperty(kShownFailures, shown);
}

QCoro::Task<> runCallback(AsyncCallback callback)
{
    if (!callback)
        co_return;
    auto task = callback();
    co_await std::move(task);
}

} // namespace pelko::services
