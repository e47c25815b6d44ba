#pragma once

#include "platform/biometric_store.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/deployment.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

class CVAppState;

namespace pelko {

class ConnectionManager;
class NotificationManager;
class ToastService;

// The platform facilities of one run.
struct AppServices
{
    std::unique_ptr<platform::SecureStore> secureStore;
    std::unique_ptr<platform::Preferences> preferences;
    std::unique_ptr<platform::BiometricStore> biometricStore;
    std::unique_ptr<platform::Connectivity> connectivity;
    std::unique_ptr<platform::Clipboard> clipboard;
    std::unique_ptr<platform::Clock> clock;

    // The real facilities. The secure store is the platform keychain unless the deployment names
    // a store file; the choice is logged (the path, never a value).
    static AppServices createDefault(const Deployment &deployment);
};

// The start-up sequence before the shell: backend client, theme store, the persisted settings,
// on the first start after an installation the wipe of the secure store, then the upgrade of
// stored records.
//
// A secure store that cannot be read stops the sequence with an error the user can retry: it is
// never taken as empty, nothing is wiped or written, and "firstTime" stays as it was.
class AppStartup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
public:
    enum class Status { Idle, Running, Ready, Failed };
    Q_ENUM(Status)

    static inline const QString firstTimeKey = QStringLiteral("firstTime");
    static inline const QString storeErrorText = QStringLiteral(
        "Your wallet data could not be read from the secure storage. Make sure the keyring is available and unlocked, then try again.");
    static inline const QString startErrorText = QStringLiteral("Pelko App could not start. Please try again.");

    // Steps that other parts of the application provide; an unset step is skipped.
    struct Steps
    {
        std::function<QCoro::Task<>()> initBackend;
        std::function<QCoro::Task<>()> initTheme;
        // Brings stored records to their current form once the store has been read (after the
        // first-start wipe, if any). A failure is logged and the start goes on: the records stay
        // usable as they are.
        std::function<QCoro::Task<>()> upgradeStoredRecords;
    };

    AppStartup(CVAppState *state, platform::SecureStore *store, platform::Preferences *preferences, Steps steps,
               QObject *parent = nullptr);

    // Runs the sequence; true when the shell may start. Steps that already succeeded in an earlier
    // attempt are not repeated.
    QCoro::Task<bool> run();
    // Runs the sequence again after a failure (not awaited).
    Q_INVOKABLE void retry();

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    // Whether the last successful run wiped the store as a first start.
    bool wipedOnFirstStart() const { return m_wiped; }

signals:
    void statusChanged();
    void ready();
    void failed(const QString &errorText);

private:
    void setStatus(Status status, const QString &errorText = {});

    CVAppState *m_state;
    platform::SecureStore *m_store;
    platform::Preferences *m_preferences;
    Steps m_steps;
    Status m_status = Status::Idle;
    QString m_errorText;
    bool m_backendDone = false;
    bool m_themeDone = false;
    bool m_wiped = false;
};

// What the entry point needs for one run: the deployment, the platform facilities, the start-up
// sequence over CVAppState::instance(), and the watches the shell starts.
class AppContext : public QObject
{
    Q_OBJECT
public:
    AppContext(Deployment deployment, AppServices services, AppStartup::Steps steps, QObject *parent = nullptr);
    ~AppContext() override;

    const Deployment &deployment() const { return m_deployment; }
    AppServices &services() { return m_services; }
    AppStartup *startup() const { return m_startup; }
    ConnectionManager *connectionManager() const { return m_connection; }
    NotificationManager *notificationManager() const { return m_notifications.get(); }

    // The shell's start: the inactivity timer with the persisted delay, and the connectivity
    // watch (not awaited). Call once the start-up sequence is ready.
    void startShellServices();

private:
    Deployment m_deployment;
    AppServices m_services;
    std::unique_ptr<NotificationManager> m_notifications;
    ConnectionManager *m_connection = nullptr;
    AppStartup *m_startup = nullptr;
    bool m_shellStarted = false;
};

} // namespace pelko
