#include "pages/load/start_refusal.h"

#include "corvane/nav/router.h"
#include "platform/store_lock.h"

#include <QDebug>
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
    if (!window) {
        qWarning().noquote() << "The start-up message window cannot be created:" << component.errorString();
        delete created;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // Within the screen, as the main window: a narrow screen would crop the message.
    if (const QScreen *screen = window->screen(); screen && !screen->availableGeometry().isEmpty())
        window->resize(window->size().boundedTo(screen->availableGeometry().size()));
    window->show();
    window->requestActivate();
    return window;
}

int refuseStart(const pelko::platform::StoreLock &lock, bool heldElsewhere, CorvaneTheme::Store themeStore)
{
    const QString message = heldElsewhere ? alreadyRunningText : lockFailedText;
    if (heldElsewhere)
        qCritical().noquote() << QStringLiteral("Start-up stopped: another Pelko App holds the store lock %1").arg(lock.path());
    else
        qCritical().noquote() << QStringLiteral("Start-up stopped: the store lock %1 cannot be taken: %2").arg(lock.path(), lock.errorText());
    qCritical().noquote() << message;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return 1;
    CorvaneTheme::instance()->initialize(std::move(themeStore));
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window(openStartRefusedWindow(engine, message));
    if (!window)
        return 1;
    QGuiApplication::exec();
    return 1;
}
