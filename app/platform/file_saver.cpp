#include "file_saver.h"
#include "file_dialog.h"

#include <QCoro/QCoroSignal>
#include <QFileDevice>
#include <QQmlEngine>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace pelko::platform {

void writeSavedFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("The file could not be opened for writing");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("The file could not be written");
}

QCoro::Task<SaveResult> DialogFileSaver::save(QString name, QString extension, QString mimeType, QByteArray bytes)
{
    Q_UNUSED(mimeType);
    // A dialog that cannot be shown throws FileDialogError: the caller says the file was not saved.
    const FileDialogPtr dialog = createFileDialog(m_engine, true);
    const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setProperty("title", QStringLiteral("Save %1").arg(fileName));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(folder + QLatin1Char('/') + fileName));
    if (!extension.isEmpty())
        dialog->setProperty("nameFilters", QStringList{QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension),
                                                       QStringLiteral("All files (*)")});

    const std::optional<QString> path = co_await runFileDialog(dialog.get());
    if (!path)
        co_return SaveResult::Cancelled;
    if (path->isEmpty())
        throw std::runtime_error("No file was chosen");
    writeSavedFile(*path, bytes);
    co_return SaveResult::Saved;
}

} // namespace pelko::platform

