/*
 * Tells the user why the application will not start and returns exit code 1. Both entry points
 * build a log line and a message and hand them to refuse(), which logs them and, on a platform
 * with visible windows, opens the message window on a QML engine of its own and runs the event
 * loop until it ends. The QGuiApplication must exist by then, and its event loop must not be
 * running yet.
 */
#include "pages/load/start_refusal.h"

#include "corvane/nav/router.h"
#include "platform/store_lock.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <memory>

QQuickWindow *openStartRefusedWindow(QQmlEngine &engine, const QString &message)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, cvQmlUrl(QStringLiteral("pages/load/StartRefusedWindow.qml")));
    QObject *created = component.createWithInitialProperties({{QStringLiteral("message"), message}});
    auto *window = qobject_cast<QQuickWindow *>(created);
    // Null when creation failed and also when the root object is not a window; in the second case
    // the object still has to be deleted.
    if (!window) {
        qWarning().noquote() << "The start-up message window cannot be created:" << component.errorString();
        delete created;
        return nullptr;
    }
    // The caller deletes the window, so the engine's garbage collector must not.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // Within the screen, as the main window: a narrow screen would crop the message.
    if (const QScreen *screen = window->screen(); screen && !screen->availableGeometry().isEmpty())
        window->resize(window->size().boundedTo(screen->availableGeometry().size()));
    window->show();
    window->requestActivate();
    return window;
}

namespace {

int refuse(const QString &logLine, const QString &message, CorvaneTheme::Store themeStore)
{
    qCritical().noquote() << QStringLiteral("Start-up stopped: ") + logLine;
    qCritical().noquote() << message;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return 1;
    CorvaneTheme::instance()->initialize(std::move(themeStore));
    QQmlEngine engine;
    // Declared after the engine and so destroyed before it: the window must not outlive the engine
    // its QML runs on.
    std::unique_ptr<QQuickWindow> window(openStartRefusedWindow(engine, message));
    if (!window)
        return 1;
    QGuiApplication::exec();
    return 1;
}

} // namespace

int refuseStart(const pelko::platform::StoreLock &lock, bool heldElsewhere, CorvaneTheme::Store themeStore)
{
    if (heldElsewhere)
        return refuse(QStringLiteral("another Pelko App holds the store lock %1").arg(lock.path()), alreadyRunningText,
                      std::move(themeStore));
    return refuse(QStringLiteral("the store lock %1 cannot be taken: %2").arg(lock.path(), lock.errorText()),
                  lockFailedText(QDir::toNativeSeparators(lock.folder()), lock.errorText()), std::move(themeStore));
}

int refuseStartInFolder(const QString &folder, const QString &cause, CorvaneTheme::Store themeStore)
{
    return refuse(QStringLiteral("no file can be made in the store's folder %1: %2").arg(folder, cause),
                  folderNotWritableText(QDir::toNativeSeparators(folder), cause), std::move(themeStore));
}
