#include "file_dialog.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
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
} // namespace

FileDialogPtr createFileDialog(QQmlEngine *engine, bool save)
{
    FileDialogPtr dialog(nullptr, [](QObject *o) {
        if (o)
            o->deleteLater();
    });
    if (!engine)
        return dialog;
    QQmlComponent component(engine);
    component.setData(save ? QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }")
                           : QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile }"),
                      QUrl(save ? QStringLiteral("qrc:/pelko/FileSaverDialog.qml") : QStringLiteral("qrc:/pelko/FilePickerDialog.qml")));
    dialog.reset(component.create());
    return dialog;
}

QCoro::Task<std::optional<QString>> runFileDialog(QObject *dialog)
{
    DialogWaiter waiter;
    QObject::connect(dialog, SIGNAL(accepted()), &waiter, SLOT(onAccepted()));
    QObject::connect(dialog, SIGNAL(rejected()), &waiter, SLOT(onRejected()));
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(&waiter, &DialogWaiter::done);
    if (!accepted)
        co_return std::nullopt;
    co_return dialog->property("selectedFile").toUrl().toLocalFile();
}

} // namespace pelko::platform

#include "file_dialog.moc"
