#include "file_saver.h"
#include "file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::platform {

namespace {

std::string errnoText(int error)
{
    return std::strerror(error);
}

} // namespace

void writeSavedFile(const QString &path, const QByteArray &bytes)
{
    writeSavedFile(QFile::encodeName(path), bytes);
}

// Written beside the entry and renamed over it: the entry itself is replaced, so a link there is
// replaced by the file instead of leading the bytes into the folder it points at (which QSaveFile
// would do). The path is kept as bytes: a name that is not valid UTF-8 does not survive a trip
// through QString.
void writeSavedFile(const QByteArray &nativePath, const QByteArray &bytes)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : nativePath.left(slash);
    const QString folder = QDir::toNativeSeparators(QFileInfo(QFile::decodeName(parent)).absoluteFilePath());
    QByteArray temp = parent + (parent.endsWith('/') ? "" : "/") + ".pelko-save-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw FileSaveError("The file could not be opened for writing: " + errnoText(errno), folder);
    int error = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    qsizetype written = 0;
    while (error == 0 && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            written += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error == 0 && ::rename(temp.constData(), nativePath.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        throw FileSaveError("The file could not be written: " + errnoText(error), folder);
    }
    // The new name reaches the disk with the folder.
    if (const int dir = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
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
