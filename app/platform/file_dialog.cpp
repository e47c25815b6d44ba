#include "file_dialog.h"
#include "file_dialog_desktop.h"

#include "corvane/util/corvane_util.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QUrl>
#include <QWindow>

#include <algorithm>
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
    // The desktop's chooser is a desktop's window: in the phone layout it would stand far out of
    // the window, its buttons off a phone-sized screen.
    if (desktopFileDialogAvailable() && corvane::isWide(window->width())) {
        try {
            const std::optional<DesktopChoice> choice = co_await runDesktopFileDialog(window, options);
            if (!choice || !choice->unasked)
                co_return choice ? std::optional(choice->path) : std::nullopt;
            // Something in the way that the chooser did not ask about: the application's own dialog
            // asks, in that folder, before anything is replaced.
            const QByteArray &path = choice->path;
            options.folder = QFile::decodeName(path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1)));
            options.replacing = path;
        } catch (const ChooserDoesNotFit &e) {
            qInfo().noquote() << "File dialog: the application's own opens:" << e.what();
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
