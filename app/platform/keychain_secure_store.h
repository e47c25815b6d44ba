#pragma once

#include "secure_store.h"

namespace pelko::platform {

// The platform keychain through QtKeychain (Secret Service on Linux). QtKeychain cannot enumerate
// entries, so removeAll() deletes the keys it was told about.
class KeychainSecureStore : public SecureStore
{
public:
    KeychainSecureStore(QString service, QStringList knownKeys);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;
    QString describe() const override;

private:
    QString m_service;
    QStringList m_knownKeys;
};

} // namespace pelko::platform
