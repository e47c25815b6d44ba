#include "corvane/shell/main_window.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, CorvaneTheme::Store themeStore)
{
    CorvaneTheme::instance()->initialize(std::move(themeStore));
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Pelko/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return nullptr;
    // Sized before it is first shown, so the platform never maps a cropped window.
    if (const QScreen *screen = window->screen())
        window->resize(initialWindowSize(screen->availableGeometry().size()));
    window->show();
    return window;
}

QSize initialWindowSize(const QSize &available)
{
    const QSize preferred(1280, 800);
    return available.isEmpty() ? preferred : preferred.boundedTo(available);
}
