#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace pelko::platform {

// Storage behind a biometric prompt. Failures are not explained: an operation that cannot run
// answers false or absent.
class BiometricStore
{
public:
    virtual ~BiometricStore() = default;
    virtual QCoro::Task<bool> canAuthenticate() = 0;
    virtual QCoro::Task<std::optional<QString>> read(QString name, QString prompt) = 0;
    virtual QCoro::Task<bool> write(QString name, QString value, QString prompt) = 0;
    virtual QCoro::Task<bool> remove(QString name) = 0;
};

// This platform offers no biometric store: reads are absent, writes and removals answer false.
class UnavailableBiometricStore : public BiometricStore
{
public:
    QCoro::Task<bool> canAuthenticate() override { co_return false; }
    QCoro::Task<std::optional<QString>> read(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString, QString, QString) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return false; }
};

// Test double: available and accepting unless told otherwise.
class MemoryBiometricStore : public BiometricStore
{
public:
    bool available = true;
    bool userAccepts = true;
    QMap<QString, QString> entries;
    QStringList prompts;

    QCoro::Task<bool> canAuthenticate() override { co_return available; }
    QCoro::Task<std::optional<QString>> read(QString name, QString prompt) override
    {
        prompts.append(prompt);
        if (!available || !userAccepts || !entries.contains(name))
            co_return std::nullopt;
        co_return entries.value(name);
    }
    QCoro::Task<bool> write(QString name, QString value, QString prompt) override
    {
        prompts.append(prompt);
        if (!available || !userAccepts)
            co_return false;
        entries.insert(name, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString name) override
    {
        if (!available)
            co_return false;
        entries.remove(name);
        co_return true;
    }
};

} // namespace pelko::platform
