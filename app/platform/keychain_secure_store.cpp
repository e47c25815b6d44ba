/*
 * Reading, writing and removing an entry each take one QtKeychain job: the operation builds the
 * job, starts it, suspends until it has finished, and only then looks at its error code. A missing
 * entry is an ordinary outcome for reading and removing; other errors become a SecureStoreError.
 * removeAll() repeats the single removal for the keys given at construction.
 */
#include "keychain_secure_store.h"

#include "corvane/async/async_result.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace pelko::platform {

namespace {

// Deletion waits for the event loop, because the job may still be emitting finished when its owner
// lets go of it.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename JobT>
using JobPtr = std::unique_ptr<JobT, JobDeleter>;

template<typename JobT>
JobPtr<JobT> makeJob(const QString &service, const QString &key)
{
    JobPtr<JobT> job(new JobT(service));
    // JobPtr owns the job; with auto-delete on, it would delete itself after finishing while the
    // caller still needs its error and text.
    job->setAutoDelete(false);
    // Without a usable keychain the job fails instead of storing the value unencrypted.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Connected before start(): a backend may finish at once, before a coroutine could subscribe.
QCoro::Task<> run(QKeychain::Job *job)
{
    corvane::async::AsyncResult<bool> finished;
    QObject::connect(job, &QKeychain::Job::finished, job, [finished](QKeychain::Job *) mutable {
        finished.setValue(true);
    });
    job->start();
    co_await finished;
}

SecureStoreError failure(const char *operation, const QString &key, QKeychain::Job *job)
{
    // errorString() comes from the keychain backend and never holds the stored value.
    return SecureStoreError(QStringLiteral("Secure store %1 of \"%2\" failed: %3")
                                .arg(QLatin1String(operation), key, job->errorString()));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QStringList knownKeys)
    : m_service(std::move(service)), m_knownKeys(std::move(knownKeys))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure("read", key, job.get());
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw failure("write", key, job.get());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    // An absent entry counts as removed, so removeAll() can pass over known keys that were never
    // written.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("delete", key, job.get());
}

QCoro::Task<> KeychainSecureStore::removeAll()
{
    // The first failure throws out of the loop and leaves the remaining keys in place.
    for (const auto &key : m_knownKeys)
        co_await remove(key);
}

QString KeychainSecureStore::describe() const
{
    return QStringLiteral("platform keychain");
}

} // namespace pelko::platform
