#include "corvane/shell/main_window.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, CorvaneTheme::Store themeStore)
{
    CorvaneTheme::instance()->initialize(std::move(themeStore));
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Pelko/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
}
