/*
 * Keeps secrets in a map and logs each operation as it takes effect, so that tests can compare the
 * order of landing with the order of calls. Writes and single removals may wait first; reads and
 * the full erase act at once.
 */
#include "memory_secure_store.h"

#include <QCoro/QCoroTimer>

namespace pelko::platform {

void MemorySecureStore::check(const char *operation, const QString &key) const
{
    if (!available)
        throw SecureStoreError(QStringLiteral("Secure store %1 of \"%2\" failed: store unavailable")
                                   .arg(QLatin1String(operation), key));
}

QCoro::Task<> MemorySecureStore::wait(const QString &key, const QString &value)
{
    if (delay) {
        const auto ms = delay(key, value);
        // Without a positive delay there is no suspension, and the change lands within the call.
        if (ms.count() > 0)
            co_await QCoro::sleepFor(ms);
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    check("read", key);
    journal.append({Operation::Read, key, {}});
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    check("write", key);
    co_await wait(key, value);
    // The store may have become unavailable during the wait. Two writes to one key, delayed 50 ms
    // and then 10 ms, land in reverse, and the first call's value remains.
    check("write", key);
    entries.insert(key, value);
    journal.append({Operation::Write, key, value});
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    check("delete", key);
    co_await wait(key, {});
    check("delete", key);
    entries.remove(key);
    journal.append({Operation::Remove, key, {}});
}

QCoro::Task<> MemorySecureStore::removeAll()
{
    check("erase", {});
    // A write still waiting at this point lands afterwards and puts its entry back.
    entries.clear();
    journal.append({Operation::RemoveAll, {}, {}});
    co_return;
}

int MemorySecureStore::count(Operation::Kind kind) const
{
    int n = 0;
    for (const auto &op : journal)
        n += op.kind == kind;
    return n;
}

} // namespace pelko::platform
