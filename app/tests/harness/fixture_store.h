#pragma once
// What the screen tests over a real application state share: a secure store whose writes can be
// made to fail, and chain records named by their factory.

#include "backend/schema/structs/chain_data_struct.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <memory>

// A store whose writes of chosen keys fail (the next `failWrites[key]` writes of that key; with
// `onlyValuesWith` set, only writes whose value holds that text count, so a background write of the
// same key, a balance refresh's, cannot take the failure meant for another).
class FailingStore : public pelko::platform::MemorySecureStore
{
public:
    QMap<QString, int> failWrites;
    QString onlyValuesWith;
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failWrites.value(key) > 0 && (onlyValuesWith.isEmpty() || value.contains(onlyValuesWith))) {
            --failWrites[key];
            throw pelko::platform::SecureStoreError(QStringLiteral("write of \"%1\" failed").arg(key));
        }
        co_await MemorySecureStore::write(key, value);
    }
};

inline ChainDataStructPtr fixtureChain(const char *factory, Chains id)
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setFactoryName(QString::fromLatin1(factory));
    c->setId(id);
    return c;
}
