#include "file_saver.h"

#include <QCoro/QCoroSignal>
#include <QFileDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace pelko::platform {

namespace {
// Turns the dialog's QML signals into one C++ signal that a coroutine can wait for.
class SaveDialogWaiter : public QObject
{
    Q_OBJECT
public slots:
    void onAccepted() { emit done(true); }
    void onRejected() { emit done(false); }
signals:
    void done(bool accepted);
};
} // namespace

void writeSavedFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("The file could not be opened for writing");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("The file could not be written");
}

QCoro::Task<> DialogFileSaver::save(QString name, QString extension, QString mimeType, QByteArray bytes)
{
    Q_UNUSED(mimeType);
    if (!m_engine)
        throw std::runtime_error("No save dialog is available");
    QQmlComponent component(m_engine);
    component.setData(QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }"),
                      QUrl(QStringLiteral("qrc:/pelko/FileSaverDialog.qml")));
    std::unique_ptr<QObject, void (*)(QObject *)> dialog(component.create(), [](QObject *o) {
        if (o)
            o->deleteLater();
    });
    if (!dialog)
        throw std::runtime_error("The save dialog could not be opened");
    const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setProperty("title", QStringLiteral("Save %1").arg(fileName));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(folder + QLatin1Char('/') + fileName));
    if (!extension.isEmpty())
        dialog->setProperty("nameFilters", QStringList{QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension),
                                                       QStringLiteral("All files (*)")});

    SaveDialogWaiter waiter;
    QObject::connect(dialog.get(), SIGNAL(accepted()), &waiter, SLOT(onAccepted()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &waiter, SLOT(onRejected()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    const bool accepted = co_await qCoro(&waiter, &SaveDialogWaiter::done);
    if (!accepted)
        co_return;
    const QString path = dialog->property("selectedFile").toUrl().toLocalFile();
    if (path.isEmpty())
        throw std::runtime_error("No file was chosen");
    writeSavedFile(path, bytes);
}

} // namespace pelko::platform

#include "file_saver.moc"
