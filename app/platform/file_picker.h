#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QQmlEngine;

namespace pelko::platform {

// The source of a picture: the photo or video gallery, or the camera.
enum class MediaSource { photoGallery, videoGallery, camera };

// A file the user chose: its original name (last path segment) and contents.
struct PickedFile
{
    QString name;
    QByteArray bytes;
};

// A pick that failed (the file is too large or unreadable, no camera). The message is meant for
// the user.
class FilePickerError : public std::runtime_error
{
public:
    explicit FilePickerError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Picked files are read whole into memory; larger ones are refused before reading.
constexpr qint64 kMaxPickedFileBytes = 10 * 1024 * 1024;

// Reads the file at `path`; throws FilePickerError when it is larger than the cap or unreadable.
PickedFile readPickedFile(const QString &path);
// The same for a path as the file system names it (its bytes need not be UTF-8).
PickedFile readPickedFile(const QByteArray &nativePath);

// The platform's file-open dialog and picture picker. Each answers nothing when the user cancels.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // One file: of any type, or offered by `nameFilters` ("Keystore (*.json)", "All files (*)";
    // the first in force).
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QStringList nameFilters = {}) = 0;
    // One picture from the camera (source camera) or from the picture gallery (any other source).
    virtual QCoro::Task<std::optional<PickedFile>> pickPicture(MediaSource source) = 0;

    // The picker in use; none until the application installs one.
    static FilePicker *current();
    static void install(FilePicker *picker);
};

// The desktop's file chooser (else the application's own dialog) for files and gallery pictures, and the camera preview the application
// installs for the camera source.
class DialogFilePicker : public FilePicker
{
public:
    using TakePicture = std::function<QCoro::Task<std::optional<PickedFile>>()>;

    explicit DialogFilePicker(QQmlEngine *engine) : m_engine(engine) {}
    // Without one the camera source fails as if there were no camera.
    void setCamera(TakePicture takePicture) { m_takePicture = std::move(takePicture); }

    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList nameFilters = {}) override;
    QCoro::Task<std::optional<PickedFile>> pickPicture(MediaSource source) override;

private:
    QCoro::Task<std::optional<QByteArray>> openDialog(QString title, QStringList nameFilters, QString folder);
    QQmlEngine *m_engine;
    TakePicture m_takePicture;
};

} // namespace pelko::platform
