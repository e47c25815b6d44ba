#include "file_dialog.h"

#include <QCoro/QCoroSignal>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QWindow>
#include <QUrl>

namespace pelko::platform {

namespace {
// Turns the dialog's QML signals into one C++ signal that a coroutine can wait for.
class DialogWaiter : public QObject
{
    Q_OBJECT
public slots:
    void onAccepted() { emit done(true); }
    void onRejected() { emit done(false); }
signals:
    void done(bool accepted);
};

// Where no native dialog is offered, Qt shows its own, built from this file when the dialog
// opens. Qt 6.4 crashes in open() when the file cannot be loaded (a QML module it imports is
// missing), so it is loaded here first and a failure refuses the dialog.
void requireQuickImplementation(QQmlEngine *engine)
{
    QQmlComponent impl(engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml")));
    if (impl.isError())
        throw FileDialogError("The file dialog's implementation cannot be loaded: " + impl.errorString().trimmed().toStdString());
}
} // namespace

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

FileDialogPtr createFileDialog(QQmlEngine *engine, bool save)
{
    FileDialogPtr dialog(nullptr, [](QObject *o) {
        if (o)
            o->deleteLater();
    });
    // Without a parent window the dialog opens nowhere and never answers.
    QWindow *window = applicationWindow(engine);
    if (!window)
        throw FileDialogError("No application window to show the file dialog in");
    QQmlComponent component(engine);
    component.setData(save ? QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }")
                           : QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile }"),
                      QUrl(save ? QStringLiteral("qrc:/pelko/FileSaverDialog.qml") : QStringLiteral("qrc:/pelko/FilePickerDialog.qml")));
    dialog.reset(component.create());
    if (!dialog)
        throw FileDialogError("The file dialog cannot be created: " + component.errorString().trimmed().toStdString());
    requireQuickImplementation(engine);
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow *>(window));
    return dialog;
}

QCoro::Task<std::optional<QString>> runFileDialog(QObject *dialog)
{
    DialogWaiter waiter;
    QObject::connect(dialog, SIGNAL(accepted()), &waiter, SLOT(onAccepted()));
    QObject::connect(dialog, SIGNAL(rejected()), &waiter, SLOT(onRejected()));
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that did not come up would leave the caller waiting for an answer that never comes.
    if (!dialog->property("visible").toBool())
        throw FileDialogError("The file dialog was not shown");
    const bool accepted = co_await qCoro(&waiter, &DialogWaiter::done);
    if (!accepted)
        co_return std::nullopt;
    co_return dialog->property("selectedFile").toUrl().toLocalFile();
}

} // namespace pelko::platform

#include "file_dialog.moc"
