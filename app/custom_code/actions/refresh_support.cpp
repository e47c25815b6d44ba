/*
 * Keeps refresh state in dynamic properties of the owner object, so the classes hold nothing
 * themselves and the state goes with its owner. String lists serve as sets: each change reads the
 * list, edits a copy and writes it back without a lock, so calls belong on the owner's thread.
 */
#include "custom_code/actions/refresh_support.h"

#include <QStringList>
#include <QVariant>

namespace pelko::services {

quint64 RefreshSerial::next(QObject *owner, const char *kind)
{
    // An unset property reads as 0, so the first serial is 1. Once a second refresh takes 2,
    // isLatest turns false for 1.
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

namespace {
const char kReadOnce[] = "pelkoReadOnce";
const char kReadFailing[] = "pelkoReadFailing";

QString readKey(AccountReads::Kind kind, Chains chain, const QString &address)
{
    return (kind == AccountReads::Kind::Balance ? QStringLiteral("balance:") : QStringLiteral("history:"))
           + enumName(chain) + u':' + address;
}

void setMember(QObject *owner, const char *list, const QString &key, bool member)
{
    QStringList keys = owner->property(list).toStringList();
    // Leaving when nothing would change also keeps a key from being listed twice.
    if (member == keys.contains(key))
        return;
    if (member)
        keys << key;
    else
        keys.removeAll(key);
    owner->setProperty(list, keys);
}
} // namespace

void AccountReads::record(QObject *owner, Kind kind, Chains chain, const QString &address, bool read)
{
    const QString key = readKey(kind, chain, address);
    if (read)
        setMember(owner, kReadOnce, key, true);
    // A failure leaves kReadOnce alone: after a success and then a failure, everRead and
    // lastFailed are both true. Before the first read both are false.
    setMember(owner, kReadFailing, key, !read);
}

bool AccountReads::everRead(const QObject *owner, Kind kind, Chains chain, const QString &address)
{
    return owner->property(kReadOnce).toStringList().contains(readKey(kind, chain, address));
}

bool AccountReads::lastFailed(const QObject *owner, Kind kind, Chains chain, const QString &address)
{
    return owner->property(kReadFailing).toStringList().contains(readKey(kind, chain, address));
}

QCoro::Task<> runCallback(AsyncCallback callback)
{
    if (!callback)
        co_return;
    // The callback stays in this coroutine's frame until the await ends, because a lambda
    // coroutine reaches its captures through the closure.
    auto task = callback();
    co_await std::move(task);
}

} // namespace pelko::services
