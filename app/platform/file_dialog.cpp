#include "file_dialog.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace pelko::platform {

// Qt's own file dialogs were no fit here: the desktop's (GTK, portal) come only with a desktop
// session, and Qt Quick's stand-in is unusable in a phone-wide window and ignores the dark theme.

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

QCoro::Task<std::optional<QString>> runFileDialog(QQmlEngine *engine, FileDialogModel::Options options)
{
    // Without a window the dialog opens nowhere and never answers.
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
    co_return model.result();
}

} // namespace pelko::platform
