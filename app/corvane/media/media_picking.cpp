/*
 * Lets the user pick a picture or file and hands it back under a generated upload path. The source
 * sheet leads into selectMedia, which like selectFiles asks the platform picker and wraps its
 * answer in a one-element list. A cancelled step travels up as an empty optional, while a missing
 * picker is an exception. The format check is separate, and callers run it themselves on a file
 * name.
 */
#include "media_picking.h"

#include "corvane/nav/router.h"
#include "managers/toast_service.h"

#include <QDateTime>
#include <QMimeDatabase>

using pelko::platform::FilePicker;
using pelko::platform::FilePickerError;
using pelko::platform::PickedFile;

QString mediaSourceText(MediaSource source)
{
    switch (source) {
    case MediaSource::photoGallery: return QStringLiteral("MediaSource.photoGallery");
    case MediaSource::videoGallery: return QStringLiteral("MediaSource.videoGallery");
    case MediaSource::camera: return QStringLiteral("MediaSource.camera");
    }
    return {};
}

QString storagePathFor(const QString &fileName, qint64 micros)
{
    // Folders are cut off first so that a dot in one is not taken for the extension: "my.dir/scan"
    // yields "scan", and "a/clip.tar.gz" yields "gz".
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? name : name.mid(dot + 1);
    // The extension is filled in last, so a percent sequence inside it is not treated as a
    // placeholder.
    return QStringLiteral("uploads/%1.%2").arg(micros).arg(extension);
}

QList<SelectedFile> selectedFileList(const PickedFile &file)
{
    // The clock is read in milliseconds and scaled, so the last three digits are 0: 1700000000123
    // becomes 1700000000123000.
    const qint64 micros = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    return {SelectedFile{storagePathFor(file.name, micros), file.bytes, std::nullopt}};
}

namespace {
// Throws instead of returning null. Its callers are coroutines, so the exception reaches whoever
// awaits them.
FilePicker &picker()
{
    FilePicker *p = FilePicker::current();
    if (!p)
        throw FilePickerError(QStringLiteral("No file picker is available."));
    return *p;
}
} // namespace

QCoro::Task<std::optional<QList<SelectedFile>>> selectMediaWithSourceBottomSheet()
{
    CVPending *pending = CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("corvane/media/MediaSourceSheet.qml")));
    const std::optional<QVariant> chosen = co_await CVPending::wait(pending);
    if (!chosen)
        co_return std::nullopt;
    const QString name = chosen->toString();
    if (name == QLatin1String("photoGallery"))
        co_return co_await selectMedia(MediaSource::photoGallery);
    if (name == QLatin1String("camera"))
        co_return co_await selectMedia(MediaSource::camera);
    // Any other answer from the sheet, including the name of the video gallery, counts as no
    // choice.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<SelectedFile>>> selectMedia(MediaSource source)
{
    const std::optional<PickedFile> file = co_await picker().pickPicture(source);
    if (!file)
        co_return std::nullopt;
    co_return selectedFileList(*file);
}

QCoro::Task<std::optional<QList<SelectedFile>>> selectFiles(QStringList nameFilters)
{
    const std::optional<PickedFile> file = co_await picker().pickFile(std::move(nameFilters));
    if (!file)
        co_return std::nullopt;
    co_return selectedFileList(*file);
}

QString mimeTypeForName(const QString &fileName)
{
    // Matching by extension does not read the contents, so the file need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The database answers an unmatched name with its default type, which is valid, so that case
    // is tested separately.
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("unknown");
}

bool validateFileFormat(const QString &fileName)
{
    static const QStringList accepted{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                      QStringLiteral("video/mp4"), QStringLiteral("image/gif")};
    const QString type = mimeTypeForName(fileName);
    if (accepted.contains(type))
        return true;
    // Without a toast service the message is skipped, but the file is still rejected.
    if (auto *toasts = pelko::ToastService::current())
        toasts->showMessage(QStringLiteral("Invalid file format: ") + type);
    return false;
}
