/*
 * Builds the platform services, runs the start-up sequence and then starts the watches the shell
 * needs. AppContext owns the services and lends them to AppStartup, whose run() passes through
 * backend, theme, persisted state, first-start wipe and record upgrade, and reports its outcome
 * through setStatus(). Both work on CVAppState::instance(), which takes the deployment's values in
 * the AppContext constructor and the stored ones during run(), so startShellServices() belongs
 * after a run that ended Ready. After a failure, retry() enters run() again and skips the backend
 * and theme steps that already finished.
 */
#include "app_startup.h"

#include "app_state.h"
#include "app_state_store.h"
#include "corvane/async/detached.h"
#include "managers/app_helpers.h"
#include "managers/connection_manager.h"
#include "managers/notification_manager.h"
#include "platform/file_secure_store.h"
#include "platform/keychain_secure_store.h"

#include <QDebug>
#include <QPointer>

namespace pelko {

AppServices AppServices::createDefault(const Deployment &deployment)
{
    AppServices services;
    const QString storeFile = deployment.secureStoreFile();
    if (!storeFile.isEmpty()) {
        services.secureStore = std::make_unique<platform::FileSecureStore>(storeFile);
        qInfo().noquote() << "Secure store: file" << storeFile << "(configured; not the platform keychain)";
    } else {
        services.secureStore = std::make_unique<platform::KeychainSecureStore>(QStringLiteral("Pelko App"),
                                                                               CVAppState::knownSecureStoreKeys());
        qInfo().noquote() << "Secure store: platform keychain";
    }
    // Chosen apart from the secure store, yet the two belong together: an empty preferences file
    // next to a filled store looks like a first start to run(), which then erases that store.
    const QString prefsFile = deployment.preferencesFile();
    if (!prefsFile.isEmpty())
        services.preferences = std::make_unique<platform::SettingsPreferences>(prefsFile);
    else
        services.preferences = std::make_unique<platform::SettingsPreferences>();
    services.biometricStore = std::make_unique<platform::UnavailableBiometricStore>();
    services.connectivity = std::make_unique<platform::SystemConnectivity>();
    services.clipboard = std::make_unique<platform::SystemClipboard>();
    services.clock = std::make_unique<platform::SystemClock>();
    return services;
}

AppStartup::AppStartup(CVAppState *state, platform::SecureStore *store, platform::Preferences *preferences,
                       Steps steps, QObject *parent)
    : QObject(parent), m_state(state), m_store(store), m_preferences(preferences), m_steps(std::move(steps))
{
}

// Both fields are set before any signal, so a handler reads the new state. Leaving out errorText
// clears the text of an earlier failure, as happens on Running and Ready.
void AppStartup::setStatus(Status status, const QString &errorText)
{
    m_status = status;
    m_errorText = errorText;
    emit statusChanged();
    if (status == Status::Ready)
        emit ready();
    else if (status == Status::Failed)
        emit failed(errorText);
}

QCoro::Task<bool> AppStartup::run()
{
    // A call during a run in progress gets false at once; that means "not ready yet", not
    // "failed".
    if (m_status == Status::Running || m_status == Status::Ready)
        co_return m_status == Status::Ready;
    setStatus(Status::Running);
    // Every member access after a suspension goes through `self`: the sequence may outlive us.
    QPointer<AppStartup> self(this);
    try {
        if (!m_backendDone) {
            if (m_steps.initBackend)
                co_await m_steps.initBackend();
            if (!self)
                co_return false;
            m_backendDone = true;
        }
        if (!m_themeDone) {
            if (m_steps.initTheme)
                co_await m_steps.initTheme();
            if (!self)
                co_return false;
            m_themeDone = true;
        }

        // Loading first proves the store can be read: a SecureStoreError leaves from here, before
        // the wipe is even considered.
        co_await m_state->initializePersistedState(m_store);
        if (!self)
            co_return false;

        // The wipe is decided by "firstTime" alone, so a preferences store that cannot be read
        // must not pass for a fresh installation.
        if (!m_preferences->isReadable()) {
            qWarning().noquote() << "Start-up stopped: the preferences cannot be read";
            setStatus(Status::Failed, startErrorText);
            co_return false;
        }
        // Empty both when the entry is absent and when it is no flag; contains() below tells the
        // two apart.
        const auto firstTime = m_preferences->getBool(firstTimeKey);
        // A value that is there but is not a flag is damage, not a fresh installation: reading
        // it as one would erase every wallet.
        if (!firstTime && m_preferences->contains(firstTimeKey)) {
            qWarning().noquote() << "Start-up stopped: the preference" << firstTimeKey << "holds no flag";
            setStatus(Status::Failed, startErrorText);
            co_return false;
        }
        if (!firstTime || *firstTime) {
            // First start after an installation: entries left by an earlier installation go. The
            // erase is queued behind any write already issued, like every other change.
            {
                // The guard lives only in this block, so the lock is free again before
                // setHasSetupWallet() queues its own write behind it.
                auto guard = co_await SecureStoreExtensions::writeLock().lock();
                if (!self)
                    co_return false;
                co_await m_store->removeAll();
            }
            if (!self)
                co_return false;
            co_await m_state->initializePersistedState(m_store);
            if (!self)
                co_return false;
            m_state->update([this] {
                m_state->setHasSetupWallet(false);
                m_state->setWallets({});
            });
            // Written only after removeAll() has succeeded. If the erase throws, the preference
            // stays as it was and the next attempt wipes again.
            m_preferences->setBool(firstTimeKey, false);
            m_wiped = true;
        }
        if (m_steps.upgradeStoredRecords) {
            std::exception_ptr failure;
            try {
                co_await m_steps.upgradeStoredRecords();
            } catch (...) {
                // Kept for after the block, so success and failure both pass the same check on
                // self. A SecureStoreError from this step ends here too and does not stop the
                // start.
                failure = std::current_exception();
            }
            if (!self)
                co_return false;
            if (failure)
                qWarning().noquote() << "Upgrading the stored records failed:" << corvane::async::describeError(failure);
        }
    } catch (const platform::SecureStoreError &e) {
        qWarning().noquote() << "Start-up stopped: the secure store cannot be used:" << e.what();
        if (self)
            setStatus(Status::Failed, storeErrorText);
        co_return false;
    } catch (...) {
        qWarning().noquote() << "Start-up stopped:" << corvane::async::describeError(std::current_exception());
        if (self)
            setStatus(Status::Failed, startErrorText);
        co_return false;
    }
    // No check on self is needed: each path to here made one after its last suspension.
    setStatus(Status::Ready);
    co_return true;
}

void AppStartup::retry()
{
    if (m_status != Status::Failed)
        return;
    // The object is passed as a parameter, not captured: the coroutine frame keeps its parameters,
    // while the lambda itself is gone when retry() returns.
    auto attempt = [](AppStartup *self) -> QCoro::Task<> { co_await self->run(); };
    corvane::async::runDetached(attempt(this), corvane::async::logErrorSink(QStringLiteral("Start-up retry failed: ")));
}

AppContext::AppContext(Deployment deployment, AppServices services, AppStartup::Steps steps, QObject *parent)
    : QObject(parent), m_deployment(std::move(deployment)), m_services(std::move(services)),
      m_notifications(std::make_unique<NotificationManager>())
{
    for (const auto &problem : m_deployment.problems())
        qWarning().noquote() << "Deployment setting ignored:" << problem;
    // Must precede run(), because stored credentials are meant to replace the deployment's, not
    // the other way round.
    CVAppState::instance()->applyDeployment(m_deployment);
    m_connection = new ConnectionManager(m_services.connectivity.get(), m_notifications.get(),
                                         {m_deployment.connectivityHost(), m_deployment.forceOnline()}, this);
    m_startup = new AppStartup(CVAppState::instance(), m_services.secureStore.get(), m_services.preferences.get(),
                               std::move(steps), this);
}

// Defined here because the header only forward-declares NotificationManager, and unique_ptr needs
// the complete type to delete it.
AppContext::~AppContext() = default;

void AppContext::startShellServices()
{
    if (m_shellStarted)
        return;
    m_shellStarted = true;
    idleDetectorInit(CVAppState::instance());
    corvane::async::runDetached(m_connection->initialize(),
                                corvane::async::logErrorSink(QStringLiteral("Connectivity watch stopped: ")));
}

} // namespace pelko
