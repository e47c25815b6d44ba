#include "corvane/timer/debouncer.h"

#include <QHash>
#include <QPointer>

namespace corvane {
namespace {
struct Pending
{
    CorvaneClock::TimerId id = 0;
    QPointer<QObject> context;
};

QHash<QString, Pending> &pending()
{
    static QHash<QString, Pending> table;
    return table;
}
} // namespace

void debounce(const QString &tag, int ms, QObject *context, std::function<void()> fn)
{
    auto *clock = CorvaneClock::instance();
    auto &table = pending();
    if (auto it = table.find(tag); it != table.end())
        clock->cancel(it->id);
    const CorvaneClock::TimerId id = clock->singleShot(ms, context, [tag, fn = std::move(fn)] {
        pending().remove(tag);
        fn();
    });
    table.insert(tag, Pending{id, context});
}

void cancelDebounce(const QString &tag, const QObject *context)
{
    auto &table = pending();
    const auto it = table.find(tag);
    if (it == table.end() || it->context != context)
        return;
    CorvaneClock::instance()->cancel(it->id);
    table.erase(it);
}

bool debouncePending(const QString &tag)
{
    const auto it = pending().constFind(tag);
    return it != pending().constEnd() && CorvaneClock::instance()->isPending(it->id);
}

} // namespace corvane
