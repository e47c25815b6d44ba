#include "corvane/timer/debouncer.h"

#include <QHash>
#include <QPointer>

#include <utility>

namespace corvane {
namespace {
using Field = std::pair<const QObject *, QString>;

struct Pending
{
    CorvaneClock::TimerId id = 0;
    QPointer<const QObject> context;  // a field at a reused address is another field
};

QHash<Field, Pending> &pending()
{
    static QHash<Field, Pending> table;
    return table;
}

// The pending call of that field, when its context still lives.
Pending *find(const QString &tag, const QObject *context)
{
    auto &table = pending();
    const auto it = table.find(Field{context, tag});
    if (it == table.end())
        return nullptr;
    if (!it->context) {
        table.erase(it);
        return nullptr;
    }
    return &*it;
}
} // namespace

void debounce(const QString &tag, int ms, QObject *context, std::function<void()> fn)
{
    auto *clock = CorvaneClock::instance();
    // Fields that closed with a call pending leave an entry behind: drop them here.
    pending().removeIf([](const std::pair<const Field &, Pending &> &entry) { return !entry.second.context; });
    if (Pending *previous = find(tag, context))
        clock->cancel(previous->id);
    const Field field{context, tag};
    const CorvaneClock::TimerId id = clock->singleShot(ms, context, [field, fn = std::move(fn)] {
        pending().remove(field);
        fn();
    });
    pending().insert(field, Pending{id, context});
}

void cancelDebounce(const QString &tag, const QObject *context)
{
    if (Pending *previous = find(tag, context)) {
        CorvaneClock::instance()->cancel(previous->id);
        pending().remove(Field{context, tag});
    }
}

bool debouncePending(const QString &tag, const QObject *context)
{
    const Pending *previous = find(tag, context);
    return previous && CorvaneClock::instance()->isPending(previous->id);
}

} // namespace corvane
