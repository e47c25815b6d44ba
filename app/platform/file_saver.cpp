#include "file_saver.h"
#include "file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void writeSavedFile(const QByteArray &nativePath, const QByteArray &bytes)
{
    const QString path = QFile::decodeName(nativePath);
    if (QFile::encodeName(path) == nativePath) {
        writeSavedFile(path, bytes);
        return;
    }
    // A name that is not valid UTF-8 cannot go through QSaveFile: the same steps by its bytes.
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const qsizetype slash = nativePath.lastIndexOf('/');
    QByteArray temp = (slash < 0 ? QByteArray(".") : nativePath.left(slash)) + "/.pelko-save-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw FileSaveError("The file could not be opened for writing", folder);
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), nativePath.constData()) != 0) {
        ::unlink(temp.constData());
        throw FileSaveError("The file could not be written", folder);
    }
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
    const std::optional<QByteArray> path = co_await runFileDialog(m_engine, std::move(options));
    if (!path)
        co_return std::nullopt;
    writeSavedFile(*path, bytes);
    co_return QFile::decodeName(*path);
}

} // namespace pelko::platform
