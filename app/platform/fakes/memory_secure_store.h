#pragma once

#include "platform/secure_store.h"

#include <QMap>
#include <QStringList>

#include <chrono>
#include <functional>

namespace pelko::platform {

// In-memory secure store for tests: can be made unavailable, and can make each write or removal
// take a chosen time so that ordering faults show.
class MemorySecureStore : public SecureStore
{
public:
    struct Operation
    {
        enum Kind { Read, Write, Remove, RemoveAll } kind;
        QString key;
        QString value;
    };

    QMap<QString, QString> entries;
    bool available = true;
    // Time a write or removal takes before it lands, per key and value (0 by default).
    std::function<std::chrono::milliseconds(const QString &key, const QString &value)> delay;
    // Every operation that reached the store, in the order it landed.
    QList<Operation> journal;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;
    QString describe() const override { return QStringLiteral("memory"); }

    int count(Operation::Kind kind) const;
    int changes() const { return count(Operation::Write) + count(Operation::Remove) + count(Operation::RemoveAll); }

private:
    QCoro::Task<> wait(const QString &key, const QString &value);
    void check(const char *operation, const QString &key) const;
};

} // namespace pelko::platform
