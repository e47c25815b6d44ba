#include "file_saver.h"
#include "file_dialog.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

namespace pelko::platform {

void writeSavedFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSaveError("The file could not be opened for writing: " + file.errorString().toStdString(), folder);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileSaveError("The file could not be written: " + file.errorString().toStdString(), folder);
}

QCoro::Task<SaveResult> DialogFileSaver::save(QString name, QString extension, QString mimeType, QByteArray bytes)
{
    Q_UNUSED(mimeType);
    FileDialogModel::Options options;
    options.save = true;
    options.fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    options.title = QStringLiteral("Save %1").arg(options.fileName);
    options.folder = FileDialogModel::startFolder();
    if (!extension.isEmpty())
        options.nameFilters = {QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension), QStringLiteral("All files (*)")};
    // A dialog that cannot be shown throws FileDialogError: the caller says the file was not saved.
    const std::optional<QString> path = co_await runFileDialog(m_engine, std::move(options));
    if (path)
        writeSavedFile(*path, bytes);
    co_return path;
}

} // namespace pelko::platform
