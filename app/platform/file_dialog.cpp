#include "file_dialog.h"
#include "file_dialog_desktop.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace pelko::platform {

QWindow *applicationWindow(QQmlEngine *engine)
{
    auto *app = qobject_cast<QQmlApplicationEngine *>(engine);
    if (!app)
        return nullptr;
    for (QObject *root : app->rootObjects())
        if (auto *window = qobject_cast<QWindow *>(root))
            return window;
    return nullptr;
}

QCoro::Task<std::optional<QByteArray>> runFileDialog(QQmlEngine *engine, FileDialogModel::Options options)
{
    QWindow *window = applicationWindow(engine);
    // Without a window the dialog opens nowhere and never answers.
    if (!window)
        throw FileDialogError("No application window to show the file dialog in");
    if (desktopFileDialogAvailable()) {
        try {
            std::optional<QByteArray> path = co_await runDesktopFileDialog(window, options);
            co_return path;
        } catch (const FileDialogError &e) {
            qWarning().noquote() << "File dialog: the desktop's chooser failed, the application's own opens:" << e.what();
        }
    }
    std::optional<QByteArray> path = co_await runOwnFileDialog(engine, std::move(options));
    co_return path;
}

QCoro::Task<std::optional<QByteArray>> runOwnFileDialog(QQmlEngine *engine, FileDialogModel::Options options)
{
    QWindow *window = applicationWindow(engine);
    QObject *content = window ? window->property("contentItem").value<QObject *>() : nullptr;
    if (!content)
        throw FileDialogError("No application window to show the file dialog in");
    FileDialogModel model(std::move(options));
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import Pelko\nFileDialogPanel {}"), QUrl(QStringLiteral("qrc:/pelko/FileDialog.qml")));
    std::unique_ptr<QObject, void (*)(QObject *)> panel(
        component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject *>(&model)},
                                               {QStringLiteral("windowContent"), QVariant::fromValue(content)}}),
        [](QObject *o) {
            if (o)
                o->deleteLater();
        });
    if (!panel)
        throw FileDialogError("The file dialog cannot be created: " + component.errorString().trimmed().toStdString());
    QQmlEngine::setObjectOwnership(panel.get(), QQmlEngine::CppOwnership);
    // A window that goes away takes the dialog with it; the caller must not wait forever.
    QObject::connect(panel.get(), &QObject::destroyed, &model, &FileDialogModel::cancel);
    QMetaObject::invokeMethod(panel.get(), "open");
    if (!panel->property("visible").toBool())
        throw FileDialogError("The file dialog was not shown");
    if (!model.isFinished())
        co_await qCoro(&model, &FileDialogModel::finished);
    co_return model.nativeResult();
}

} // namespace pelko::platform
