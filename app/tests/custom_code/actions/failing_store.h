#pragma once
// A memory secure store whose writes of chosen keys fail, to stop a multi-step change part-way.

#include "platform/fakes/memory_secure_store.h"

#include <QSet>

namespace pelko::test {

class FailingStore : public platform::MemorySecureStore
{
public:
    // Keys whose next writes fail (each failure uses one).
    QMap<QString, int> failWrites;
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failWrites.value(key) > 0) {
            --failWrites[key];
            throw platform::SecureStoreError(QStringLiteral("Secure store write of \"%1\" failed").arg(key));
        }
        co_await MemorySecureStore::write(key, value);
    }
};

} // namespace pelko::test
