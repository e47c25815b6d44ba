#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

class QQmlEngine;

namespace pelko::platform {

// What a save dialog came to: the path of the file written, or none when the dialog was dismissed
// and nothing was written.
using SaveResult = std::optional<QString>;

// The file could not be written where the user chose; folder() is that folder.
class FileSaveError : public std::runtime_error
{
public:
    FileSaveError(const std::string &what, QString folder) : std::runtime_error(what), m_folder(std::move(folder)) {}
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

// The platform's save-file dialog. save() completes when the dialog closed; a file that cannot be
// written throws FileSaveError, a dialog that cannot be shown std::runtime_error.
class FileSaver
{
public:
    virtual ~FileSaver() = default;
    virtual QCoro::Task<SaveResult> save(QString name, QString extension, QString mimeType, QByteArray bytes) = 0;
};

// The desktop's save dialog where the session offers one, else the application's own, starting in Documents (home where there is none); the file is
// written whole, owner-only, replacing the chosen one only once it is complete.
class DialogFileSaver : public FileSaver
{
public:
    explicit DialogFileSaver(QQmlEngine *engine) : m_engine(engine) {}
    QCoro::Task<SaveResult> save(QString name, QString extension, QString mimeType, QByteArray bytes) override;

private:
    QQmlEngine *m_engine;
};

// Writes `bytes` to `path` atomically with owner-only permissions; throws FileSaveError.
void writeSavedFile(const QString &path, const QByteArray &bytes);
// The same for a path as the file system names it (its bytes need not be UTF-8).
void writeSavedFile(const QByteArray &nativePath, const QByteArray &bytes);

} // namespace pelko::platform
