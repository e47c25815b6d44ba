#include "custom_code/actions/refresh_support.h"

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

QCoro::Task<> runCallback(AsyncCallback callback)
{
    if (!callback)
        co_return;
    auto task = callback();
    co_await std::move(task);
}

} // namespace pelko::services
