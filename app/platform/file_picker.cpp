/*
 * Turns a user's choice of a file into its name and contents in memory. The picker's coroutines
 * first await a dialog for a path, then hand that path to a reader that checks it and loads it
 * whole; a picture may instead come from a camera callback. An empty optional means the user left
 * the dialog, while failures of the dialog or the reading arrive as FilePickerError. One
 * process-wide pointer says which picker is in use.
 */
#include "file_picker.h"
#include "file_dialog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::platform {

namespace {
FilePicker *g_picker = nullptr;
} // namespace

FilePicker *FilePicker::current()
{
    return g_picker;
}

void FilePicker::install(FilePicker *picker)
{
    // The pointer is only stored: the picker before it is not deleted, and the new one must
    // outlive its use through current().
    g_picker = picker;
}

PickedFile readPickedFile(const QString &path)
{
    return readPickedFile(QFile::encodeName(path));
}

PickedFile readPickedFile(const QByteArray &nativePath)
{
    const QFileInfo info(QFile::decodeName(nativePath));
    // Opened by its bytes: a name that is not valid UTF-8 does not survive a trip through QString.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    QFile file;
    // Once this open succeeds the QFile owns the descriptor and closes it on each throw below;
    // until then it has to be closed by hand.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw FilePickerError(QStringLiteral("The file %1 could not be read.").arg(info.fileName()));
    }
    struct stat st;
    // Asked of the open descriptor, so the answer holds for the file being read even if the path
    // is renamed meanwhile. O_NONBLOCK lets a FIFO without a writer get this far and be refused
    // here instead of hanging the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw FilePickerError(QStringLiteral("The file %1 could not be read.").arg(info.fileName()));
    if (st.st_size > kMaxPickedFileBytes)
        throw FilePickerError(QStringLiteral("The file %1 is larger than 10 MB and cannot be used.").arg(info.fileName()));
    // Read at most one byte past the cap, in case the file grew after the check.
    QByteArray bytes = file.read(kMaxPickedFileBytes + 1);
    if (bytes.size() > kMaxPickedFileBytes)
        throw FilePickerError(QStringLiteral("The file %1 is larger than 10 MB and cannot be used.").arg(info.fileName()));
    // A read that fails midway can still return bytes; without this check a truncated file would
    // pass as whole.
    if (file.error() != QFileDevice::NoError)
        throw FilePickerError(QStringLiteral("The file %1 could not be read.").arg(info.fileName()));
    return PickedFile{info.fileName(), std::move(bytes)};
}

QCoro::Task<std::optional<QByteArray>> DialogFilePicker::openDialog(QString title, QStringList nameFilters, QString folder)
{
    FileDialogModel::Options options;
    options.title = std::move(title);
    options.nameFilters = std::move(nameFilters);
    options.folder = std::move(folder);
    try {
        std::optional<QByteArray> path = co_await runFileDialog(m_engine, std::move(options));
        co_return path;
    } catch (const FileDialogError &e) {
        // The cause goes to the log only; the caller gets the general message thrown below.
        qWarning().noquote() << "File picker:" << e.what();
    }
    throw FilePickerError(QStringLiteral("The file dialog could not be opened."));
}

QCoro::Task<std::optional<PickedFile>> DialogFilePicker::pickFile(QStringList nameFilters)
{
    const QString title = QStringLiteral("Open file");
    const auto path = co_await openDialog(title, std::move(nameFilters), FileDialogModel::startFolder());
    if (!path)
        co_return std::nullopt;
    co_return readPickedFile(*path);
}

QCoro::Task<std::optional<PickedFile>> DialogFilePicker::pickPicture(MediaSource source)
{
    if (source != MediaSource::camera) {
        const QStringList filters{QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"),
                                  QStringLiteral("All files (*)")};
        // Pictures when that folder exists, else where files are opened from.
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString folder = QFileInfo(pictures).isDir() ? pictures : FileDialogModel::startFolder();
        const auto path = co_await openDialog(QStringLiteral("Choose a picture"), filters, folder);
        if (!path)
            co_return std::nullopt;
        co_return readPickedFile(*path);
    }
    // An empty callback means no camera, and calling it would throw std::bad_function_call.
    if (!m_takePicture)
        throw FilePickerError(QStringLiteral("No camera was found on this device."));
    co_return co_await m_takePicture();
}

} // namespace pelko::platform

