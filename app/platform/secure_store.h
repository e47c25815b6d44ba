#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

namespace pelko::platform {

// The store could not be reached or failed an operation. Never means "absent": an absent entry is
// an empty optional. The message names the operation and the key, never a value.
class SecureStoreError : public std::runtime_error
{
public:
    explicit SecureStoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Secure key-value storage for secrets and settings. Every operation either succeeds or throws
// SecureStoreError.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every entry this application keeps.
    virtual QCoro::Task<> removeAll() = 0;
    // A short description for the start-up log line ("keychain", "file ...").
    virtual QString describe() const = 0;
};

} // namespace pelko::platform
