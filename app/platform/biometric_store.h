#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace pelko::platform {

// A read's answer. `Failed` (the prompt was cancelled, or the read could not run) says nothing
// about what is stored: it is never to be taken as `Absent`.
struct BiometricRead
{
    enum class Status { Found, Absent, Failed };
    Status status = Status::Failed;
    QString content; // set when Found

    static BiometricRead found(QString content) { return {Status::Found, std::move(content)}; }
    static BiometricRead absent() { return {Status::Absent, {}}; }
    static BiometricRead failed() { return {}; }
};

// Storage behind a biometric prompt. Failures are not explained: an operation that cannot run
// answers false, or a failed read.
class BiometricStore
{
public:
    virtual ~BiometricStore() = default;
    virtual QCoro::Task<bool> canAuthenticate() = 0;
    virtual QCoro::Task<BiometricRead> read(QString name, QString prompt) = 0;
    virtual QCoro::Task<bool> write(QString name, QString value, QString prompt) = 0;
    virtual QCoro::Task<bool> remove(QString name) = 0;
};

// This platform offers no biometric store: reads fail, writes and removals answer false.
class UnavailableBiometricStore : public BiometricStore
{
public:
    QCoro::Task<bool> canAuthenticate() override { co_return false; }
    QCoro::Task<BiometricRead> read(QString, QString) override { co_return BiometricRead::failed(); }
    QCoro::Task<bool> write(QString, QString, QString) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return false; }
};

// Test double: available and accepting unless told otherwise.
class MemoryBiometricStore : public BiometricStore
{
public:
    bool available = true;
    bool userAccepts = true;
    // The next reads whose prompt the user cancels (later prompts are accepted again).
    int cancelReads = 0;
    QMap<QString, QString> entries;
    QStringList prompts;

    QCoro::Task<bool> canAuthenticate() override { co_return available; }
    QCoro::Task<BiometricRead> read(QString name, QString prompt) override
    {
        prompts.append(prompt);
        if (cancelReads > 0) {
            --cancelReads;
            co_return BiometricRead::failed();
        }
        if (!available || !userAccepts)
            co_return BiometricRead::failed();
        if (!entries.contains(name))
            co_return BiometricRead::absent();
        co_return BiometricRead::found(entries.value(name));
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
