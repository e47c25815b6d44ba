#include "corvane/shell/app_shell.h"
#include "corvane/theme/corvane_theme.h"
#include "pages/load/load_services.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pelko App"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pelko"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    CorvaneTheme::loadFonts();

    auto prefs = std::make_shared<QSettings>();
    CorvaneTheme::instance()->initialize(CorvaneTheme::Store{
        [prefs](const QString &key) -> std::optional<bool> {
            if (!prefs->contains(key))
                return std::nullopt;
            return prefs->value(key).toBool();
        },
        [prefs](const QString &key, bool v) { prefs->setValue(key, v); },
        [prefs](const QString &key) { prefs->remove(key); }});

    auto load = std::make_shared<FunctionLoadServices>();
    LoadModel::setServices(load);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Pelko/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    load->window = window;

    AppShell shell(AppShell::Services{});
    shell.start(window);
    return app.exec();
}
